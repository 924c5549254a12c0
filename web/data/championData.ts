// Stand-in for the static game data capability (champion list, runes, items,
// spells from the static-data service). It loads nothing and reports the state
// in which every view falls back to "#" and the id.
import type { StaticSetupData } from '../engine';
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

/** Name and picture lookups over one ready set of rune, item and spell data. */
export interface StaticNames {
  readonly item: (id: number) => string;
  readonly rune: (id: number) => string;
  readonly spell: (id: number) => string;
  readonly itemIcon: (id: number) => string;
  readonly runeIcon: (id: number) => string | null;
  readonly spellIcon: (id: number) => string | null;
}

export type GameStaticData =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly data: StaticSetupData; readonly names: StaticNames }
  | { readonly status: 'error' };

const STATIC_LOADING: GameStaticData = { status: 'loading' };

export function useStaticData(_version: string | null, _locale: Locale): GameStaticData {
  return STATIC_LOADING;
}

/** The champion picture of one data version; both parts are percent-encoded. */
export function championImageUrl(version: string, file: string): string {
  return `${__LARK_STATIC_ORIGIN__}/cdn/${encodeURIComponent(version)}/img/champion/${encodeURIComponent(file)}`;
}
