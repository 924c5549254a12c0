// Stand-in for the static game data capability (champion list, runes, items,
// spells from the static-data service). It loads nothing and reports the state
// in which every view falls back to "#" and the id.
import type { Locale } from '../i18n/locale';

export interface ChampionEntry {
  readonly id: string;
  readonly key: string;
  readonly name: string;
  readonly title: string;
  readonly tags: readonly string[];
  readonly info: { readonly attack: number; readonly defense: number; readonly magic: number; readonly difficulty: number };
  readonly image: { readonly full: string; readonly sprite: string; readonly group: string };
}

export type ChampionData =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly version: string; readonly patch: string; readonly byId: ReadonlyMap<number, ChampionEntry> }
  | { readonly status: 'error' };

const NOT_LOADED: ChampionData = { status: 'error' };

export function useChampionData(_locale: Locale): ChampionData {
  return NOT_LOADED;
}
