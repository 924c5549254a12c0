// Ready champion data and ready rune, item and spell data read from the real static-data
// fixtures, in either language, for component tests of the views that name and picture things.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { ChampionData, ChampionEntry } from '../data/championData';
import { buildNames, type GameStaticData, type StaticGameRecords } from '../data/staticData';
import type { Locale } from '../i18n/locale';

export const FIXTURE_VERSION = '11.17.1';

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

export function readyStaticData(locale: Locale = 'en_US'): Extract<GameStaticData, { status: 'ready' }> {
  const data: StaticGameRecords = {
    runeTrees: readJson<StaticGameRecords['runeTrees']>(locale, 'runesReforged.json'),
    items: readJson<{ data: StaticGameRecords['items'] }>(locale, 'item.json').data,
    spells: readJson<{ data: StaticGameRecords['spells'] }>(locale, 'summoner.json').data,
  };
  return { status: 'ready', data, names: buildNames(FIXTURE_VERSION, data) };
}
