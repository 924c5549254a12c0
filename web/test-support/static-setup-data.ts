// The real static data of one game version, for tests and benchmarks of the setup builder.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { StaticSetupData } from '../engine/setup';
import type { ChampionEntry } from '../engine/types';

const folder = fileURLToPath(new URL('../../tests/fixtures/static/11.17.1/data/en_US/', import.meta.url));

function readJson(name: string): unknown {
  return JSON.parse(readFileSync(`${folder}${name}`, 'utf8'));
}

export function loadStaticSetupData(): StaticSetupData {
  const items = readJson('item.json') as { data: StaticSetupData['items'] };
  const spells = readJson('summoner.json') as { data: StaticSetupData['spells'] };
  return {
    runeTrees: readJson('runesReforged.json') as StaticSetupData['runeTrees'],
    items: items.data,
    spells: spells.data,
  };
}

export function loadChampionEntries(): (ChampionEntry & { id: string; name: string })[] {
  const champions = readJson('champion.json') as { data: Record<string, ChampionEntry & { id: string; name: string }> };
  return Object.values(champions.data);
}
