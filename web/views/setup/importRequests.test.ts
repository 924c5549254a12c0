import { describe, expect, it } from 'vitest';
import type { ItemSetup, SituationalItem } from '../../engine';
import { makeTranslator } from '../../i18n/translator';
import { importErrorText, itemBlocks } from './importRequests';

const situational = (itemId: number, bucket: SituationalItem['bucket']): SituationalItem => ({
  itemId, bucket, sourceChampionIds: [], delta: 0.01, winrate: 0.5, games: 100, confidence: 'low', reasons: [],
});

const items = (fields: Partial<ItemSetup>): ItemSetup => ({
  start: [], boots: null, standardBoots: null, core: [], situational: [], winrate: 0.5, games: 100, confidence: 'low', reasons: [],
  ...fields,
});

describe('itemBlocks', () => {
  it('puts the boots before the core, drops empty blocks, and groups situational items by first appearance', () => {
    const setup = items({
      boots: 3111,
      core: [6655, 3157, 3089],
      situational: [situational(3102, 'mucho_ap'), situational(3075, 'tanques'), situational(3165, 'mucho_ap')],
    });
    expect(itemBlocks(setup, makeTranslator('en_US'))).toEqual([
      { name: 'Core', itemIds: [3111, 6655, 3157, 3089] },
      { name: 'Situational: magic damage', itemIds: [3102, 3165] },
      { name: 'Situational: frontline', itemIds: [3075] },
    ]);
    expect(itemBlocks(setup, makeTranslator('es_ES')).map((b) => b.name)).toEqual([
      'Núcleo', 'Situacionales: daño mágico', 'Situacionales: aguante',
    ]);
  });

  it('gives no block at all for a setup without items', () => {
    expect(itemBlocks(items({}), makeTranslator('en_US'))).toEqual([]);
  });
});

describe('importErrorText', () => {
  const t = makeTranslator('en_US');
  it.each<[unknown, string]>([
    ['not_connected', 'Open the LoL client to import.'],
    ['client_error', 'Could not import: client_error'],
    ['Command lcu_import_runes not found', 'Could not import: Command lcu_import_runes not found'],
    // A script error's message is no word of the host's.
    [new TypeError("Cannot read properties of null (reading 'status')"), 'Could not import: client_error'],
    [null, 'Could not import: client_error'],
  ])('reads %o', (error, text) => {
    expect(importErrorText(error, t)).toBe(text);
  });
});
