// Ready champion data and ready rune, item and spell data read from the real static-data
// fixtures, in either language, for component tests of the views that name and picture things.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { ChampionData, ChampionEntry, GameStaticData, StaticNames } from '../data/championData';
import type { StaticSetupData } from '../engine';
import type { Locale } from '../i18n/locale';

export const FIXTURE_VERSION = '11.17.1';
const ORIGIN = 'https://static.test';

function readJson<T>(locale: Locale, name: string): T {
  // Resolved without the global URL, which jsdom replaces.
  const path = resolve(dirname(fileURLToPath(import.meta.url)), '../../tests/fixtures/static', FIXTURE_VERSION, 'data', locale, name);
  return JSON.parse(readFileSync(path, 'utf8')) as T;
}

export function readyChampionData(locale: Locale = 'en_US'): ChampionData {
  const doc = readJson<{ data: Record<string, ChampionEntry> }>(locale, 'champion.json');
  const byId = new Map<number, ChampionEntry>();
  for (const entry of Object.values(doc.data)) byId.set(Number(entry.key), entry);
  return { status: 'ready', version: FIXTURE_VERSION, patch: '11.17', byId };
}

interface Named {
  id: number;
  name: string;
  icon: string;
}
interface RawTree extends Named {
  slots: { runes: Named[] }[];
}
interface RawSpell {
  key: string;
  name: string;
  image: { full: string };
}

export function readyStaticData(locale: Locale = 'en_US'): Extract<GameStaticData, { status: 'ready' }> {
  const runeTrees = readJson<RawTree[]>(locale, 'runesReforged.json');
  const items = readJson<{ data: Record<string, { name: string }> }>(locale, 'item.json').data;
  const spells = readJson<{ data: Record<string, RawSpell> }>(locale, 'summoner.json').data;
  const runes = new Map<number, Named>();
  for (const tree of runeTrees) {
    runes.set(tree.id, tree);
    for (const slot of tree.slots) for (const rune of slot.runes) runes.set(rune.id, rune);
  }
  const spellByKey = new Map(Object.values(spells).map((s) => [Number(s.key), s]));
  const names: StaticNames = {
    item: (id) => items[String(id)]?.name ?? `#${id}`,
    rune: (id) => runes.get(id)?.name ?? `#${id}`,
    spell: (id) => spellByKey.get(id)?.name ?? `#${id}`,
    itemIcon: (id) => `${ORIGIN}/cdn/${FIXTURE_VERSION}/img/item/${id}.png`,
    runeIcon: (id) => {
      const rune = runes.get(id);
      return rune ? `${ORIGIN}/cdn/img/${rune.icon}` : null;
    },
    spellIcon: (id) => {
      const spell = spellByKey.get(id);
      return spell ? `${ORIGIN}/cdn/${FIXTURE_VERSION}/img/spell/${spell.image.full}` : null;
    },
  };
  const data = { runeTrees, items, spells } as unknown as StaticSetupData;
  return { status: 'ready', data, names };
}
