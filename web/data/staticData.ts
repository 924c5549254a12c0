// Rune trees, items and summoner spells of one data version and language, with the name and
// picture lookups the views use. Each user holds its own copy.
import { useEffect, useState } from 'react';
import type { Locale } from '../i18n/locale';
import {
  fetchStaticJson,
  itemDocumentSchema,
  runeDocumentSchema,
  staticUrls,
  summonerDocumentSchema,
  webFetch,
  type FetchFunction,
  type ItemEntry,
  type RuneTree,
  type SpellEntry,
} from './staticDocuments';

export type { ItemEntry, RuneEntry, RuneTree, SpellEntry } from './staticDocuments';

/** What the engine's buildSetup takes as its static data (`StaticSetupData`). */
export interface StaticGameRecords {
  readonly runeTrees: readonly RuneTree[];
  readonly items: Readonly<Record<string, ItemEntry>>;
  readonly spells: Readonly<Record<string, SpellEntry>>;
}

/** Names fall back to "#" and the id; pictures of unknown runes and spells are null. */
export interface StaticNames {
  item(id: number): string;
  rune(id: number): string;
  spell(id: number): string;
  itemIcon(id: number): string;
  runeIcon(id: number): string | null;
  spellIcon(id: number): string | null;
}

export type GameStaticData =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly data: StaticGameRecords; readonly names: StaticNames }
  | { readonly status: 'error' };

const LOADING: GameStaticData = { status: 'loading' };
const ERROR: GameStaticData = { status: 'error' };

export function buildNames(version: string, records: StaticGameRecords): StaticNames {
  const runes = new Map<number, { readonly name: string; readonly icon: string }>();
  for (const tree of records.runeTrees) {
    runes.set(tree.id, tree);
    for (const slot of tree.slots) for (const rune of slot.runes) runes.set(rune.id, rune);
  }
  const spells = new Map<number, SpellEntry>();
  for (const spell of Object.values(records.spells)) spells.set(Number(spell.key), spell);
  const item = (id: number) => {
    const key = String(id);
    return Object.hasOwn(records.items, key) ? records.items[key] : undefined;
  };
  return {
    item: (id) => item(id)?.name ?? `#${id}`,
    rune: (id) => runes.get(id)?.name ?? `#${id}`,
    spell: (id) => spells.get(id)?.name ?? `#${id}`,
    itemIcon: (id) => staticUrls.itemImage(version, id),
    runeIcon: (id) => {
      const rune = runes.get(id);
      return rune ? staticUrls.runeImage(rune.icon) : null;
    },
    spellIcon: (id) => {
      const spell = spells.get(id);
      return spell ? staticUrls.spellImage(version, spell.image.full) : null;
    },
  };
}

/** Downloads the three documents together; any failure fails the whole. */
export async function loadGameStaticData(fetchFn: FetchFunction, version: string, locale: Locale): Promise<GameStaticData> {
  const [runeTrees, items, spells] = await Promise.all([
    fetchStaticJson(fetchFn, staticUrls.document(version, locale, 'runesReforged'), runeDocumentSchema),
    fetchStaticJson(fetchFn, staticUrls.document(version, locale, 'item'), itemDocumentSchema),
    fetchStaticJson(fetchFn, staticUrls.document(version, locale, 'summoner'), summonerDocumentSchema),
  ]);
  const data: StaticGameRecords = { runeTrees, items: items.data, spells: spells.data };
  return { status: 'ready', data, names: buildNames(version, data) };
}

/** The static data of a version (null: not known yet, nothing is asked) in a locale. */
export function useStaticData(version: string | null, locale: Locale): GameStaticData {
  const [state, setState] = useState<GameStaticData>(LOADING);
  useEffect(() => {
    if (version === null) return undefined;
    let current = true;
    loadGameStaticData(webFetch, version, locale).then(
      (ready) => current && setState(ready),
      () => current && setState(ERROR),
    );
    return () => {
      current = false;
    };
  }, [version, locale]);
  return state;
}
