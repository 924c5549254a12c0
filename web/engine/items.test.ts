import { describe, expect, it } from 'vitest';
import { setupRow } from '../test-support/bundle-rows';
import { ITEMS, traits } from '../test-support/setup-fixtures';
import { bucketSources, detectEnemyBuckets, type EnemyBucket } from './enemy-buckets';
import { buildItemRules } from './item-rules';
import { buildItems } from './items';
import type { SetupRow, TraitsMap } from './types';

const rules = buildItemRules(ITEMS);

const general = (kind: string, value: string, games: number, wr = 0.5): SetupRow =>
  setupRow(1, 'bottom', kind, value, games, { smoothed_wr: wr });
/** A bucket row; from 1000 games its narrow interval makes it "high". */
const sit = (bucket: string, itemId: number, games: number, wr: number): SetupRow =>
  setupRow(1, 'bottom', 'situational', String(itemId), games, {
    smoothed_wr: wr,
    context_kind: 'enemy_bucket',
    context_value: bucket,
    ci_low: wr - 0.01,
    ci_high: wr + 0.01,
  });

// 101 a mage, 102 a tank, 103 a fighter; 104 has no traits.
const TRAITS: TraitsMap = new Map([
  [101, traits(0.8, 0, 2)],
  [102, traits(0.3, 3, 3)],
  [103, traits(0.2, 3, 1)],
]);
const ENEMIES = [101, 102, 103, 104];

function build(rows: SetupRow[], buckets: EnemyBucket[] = [], championWinrate = 0.5) {
  return buildItems({ rows, championGames: 10000 }, { enemyChampionIds: ENEMIES }, rules, buckets, TRAITS, championWinrate);
}

describe('enemy buckets', () => {
  const t = (entries: [number, ReturnType<typeof traits>][]): TraitsMap => new Map(entries);

  it('needs three enemies with traits', () => {
    const two = t([[1, traits(1, 3, 3)], [2, traits(1, 3, 3)]]);
    expect(detectEnemyBuckets([1, 2, 3, 4], two)).toEqual([]);
    // A duplicate counts again.
    expect(detectEnemyBuckets([1, 2, 2], two)).toEqual(['mucho_ap', 'tanques', 'mucho_cc']);
  });

  it.each<[string, [number, number, number][], EnemyBucket[]]>([
    ['magic heavy', [[0.9, 0, 0], [0.6, 0, 0], [0.3, 0, 0]], ['mucho_ap']],
    ['physical heavy', [[0.1, 0, 0], [0.2, 0, 0], [0.5, 0, 0]], ['mucho_ad']],
    ['balanced', [[0.5, 1, 1], [0.4, 1, 1], [0.5, 1, 1]], []],
    ['three tanks of 2', [[0.5, 2, 0], [0.4, 2, 0], [0.5, 2, 0]], ['tanques']],
    ['frontline 3, 3, 0 and much crowd control', [[0.5, 3, 2], [0.4, 3, 2], [0.5, 0, 2]], ['tanques', 'mucho_cc']],
  ])('%s', (_name, enemies, expected) => {
    const map = t(enemies.map(([m, f, c], i) => [i + 1, traits(m, f, c)]));
    expect(detectEnemyBuckets([1, 2, 3], map)).toEqual(expected);
  });

  it('names the enemies that feed a bucket, in enemy order', () => {
    const map = t([[1, traits(0.5, 3)], [2, traits(0.4, 3)], [3, traits(0.5, 0)], [4, traits(0.6, 2, 2)]]);
    expect(bucketSources('tanques', [4, 1, 2, 3, 9], map)).toEqual([4, 1, 2]);
    expect(bucketSources('mucho_ap', [1, 2, 3, 4], map)).toEqual([1, 3, 4]);
    expect(bucketSources('mucho_ad', [1, 2, 3, 4], map)).toEqual([2]); // physical 0.6
    expect(bucketSources('mucho_cc', [1, 2, 3, 4], map)).toEqual([4]);
  });
});

describe('buildItems: start, boots and core', () => {
  it('takes the best valid rows; a core with a shared passive is invalid as a whole', () => {
    const items = build([
      general('start', '1055,3340', 9000, 0.6), // a trinket has no rule
      general('start', '1055,2003', 5000),
      general('boots', '3031', 9000, 0.6), // no boots
      general('boots', '3006', 6000),
      general('core', '3036>3033', 9000, 0.6), // share "last whisper"
      general('core', '3031>1036', 9000, 0.6), // a component
      general('core', '3031>3072>3036', 4000, 0.53),
    ]);
    expect(items).toEqual({
      start: [1055, 2003],
      boots: 3006,
      standardBoots: null,
      core: [3031, 3072, 3036],
      situational: [],
      winrate: 0.53,
      games: 4000,
      confidence: 'medium',
      reasons: [{ code: 'ITEM_CORE', params: { winrate: 0.53, games: 4000 } }],
    });
  });

  it('builds the core item by item without a core row, trying every kind', () => {
    const items = build([
      general('item1', '1036', 5000, 0.6), // a component: item1 stays empty
      general('item2', '3031', 3000, 0.51),
      general('item3', '3031', 9000, 0.6), // already in the core
      general('item3', '3072', 2000, 0.5),
    ]);
    expect(items).toMatchObject({ start: [], boots: null, core: [3031, 3072], winrate: 0.51, games: 3000, reasons: [] });
  });

  it('exists with only a boots row, and not at all without any build row', () => {
    expect(build([general('boots', '3111', 300, 0.49)])).toMatchObject({
      start: [],
      boots: 3111,
      core: [],
      winrate: 0.49,
      games: 300,
      confidence: 'medium',
      reasons: [],
    });
    expect(build([sit('tanques', 3031, 5000, 0.6)], ['tanques'])).toBeNull();
  });
});

describe('buildItems: situational items', () => {
  const base = [general('boots', '3006', 6000)];
  const candidates = [
    sit('mucho_ap', 3031, 2000, 0.6),
    sit('tanques', 3031, 2000, 0.58), // the same item from another bucket: taken once
    sit('tanques', 3072, 40, 0.7), // insufficient, although the best
    sit('mucho_ap', 1055, 2000, 0.57),
    sit('tanques', 3047, 2000, 0.575), // boots
    sit('tanques', 1036, 2000, 0.57), // a component
    sit('mucho_cc', 3139, 2000, 0.8), // bucket not active
    sit('tanques', 3036, 2000, 0.56),
    sit('tanques', 3033, 2000, 0.555), // shares a passive with 3036
    sit('tanques', 6673, 2000, 0.55),
    sit('tanques', 3156, 2000, 0.54), // same group as 6673
    sit('tanques', 3139, 2000, 0.53),
    sit('tanques', 3140, 1500, 0.52),
    sit('tanques', 3072, 300, 0.51),
  ];

  it('takes the best compatible rows of the active buckets, at most six', () => {
    const items = build([...base, ...candidates], ['mucho_ap', 'tanques'], 0.5);
    expect(items?.situational.map((s) => [s.itemId, s.bucket])).toEqual([
      [3031, 'mucho_ap'],
      [1055, 'mucho_ap'],
      [3036, 'tanques'],
      [6673, 'tanques'],
      [3139, 'tanques'],
      [3140, 'tanques'],
    ]);
    const [first] = items?.situational ?? [];
    expect(first).toEqual({
      itemId: 3031,
      bucket: 'mucho_ap',
      sourceChampionIds: [101],
      delta: 0.6 - 0.5,
      winrate: 0.6,
      games: 2000,
      confidence: 'high',
      reasons: [{ code: 'ITEM_SITUATIONAL', params: { bucket: 'mucho_ap', item: 3031, delta: 0.6 - 0.5, games: 2000 } }],
    });
    expect(items?.situational[2]?.sourceChampionIds).toEqual([102, 103]);
  });

  it('skips start items and the core', () => {
    const items = build(
      [...base, general('start', '1055,2003', 5000), general('core', '3036', 5000), ...candidates],
      ['mucho_ap', 'tanques'],
    );
    expect(items?.situational.map((s) => s.itemId)).toEqual([3031, 6673, 3139, 3140, 3072]);
    expect(items?.situational.at(-1)?.confidence).toBe('medium');
  });

  it('gives nothing without active buckets', () => {
    expect(build([...base, ...candidates], [])?.situational).toEqual([]);
  });
});

describe('buildItems: boots exchange', () => {
  const rows = [general('core', '3031', 5000, 0.52), general('boots', '3006', 6000, 0.5)];

  it.each<[string, SetupRow[], number, number | null, EnemyBucket | null]>([
    ['no bucket row', [], 3006, null, null],
    ['+0.01 is not enough', [sit('mucho_ap', 3111, 2000, 0.51)], 3006, null, null],
    ['199 games are not enough', [sit('mucho_ap', 3111, 199, 0.6)], 3006, null, null],
    ['an inactive bucket is not asked', [sit('mucho_cc', 3111, 2000, 0.6)], 3006, null, null],
    ['no boots', [sit('mucho_ap', 3031, 2000, 0.6)], 3006, null, null],
    ['200 games and +0.02', [sit('mucho_ap', 3111, 200, 0.52)], 3111, 3006, 'mucho_ap'],
    ['the own bucket row is the reference', [sit('tanques', 3006, 2000, 0.52), sit('tanques', 3047, 2000, 0.53)], 3006, null, null],
    [
      'the best alternative over the buckets wins',
      [sit('mucho_ap', 3111, 2000, 0.53), sit('tanques', 3006, 2000, 0.52), sit('tanques', 3047, 2000, 0.54)],
      3047,
      3006,
      'tanques',
    ],
    ['equal win rates: the earlier bucket', [sit('tanques', 3047, 2000, 0.54), sit('mucho_ap', 3111, 2000, 0.54)], 3111, 3006, 'mucho_ap'],
  ])('%s', (_name, more, boots, standardBoots, bucket) => {
    const items = build([...rows, ...more], ['mucho_ap', 'tanques']);
    expect(items?.boots).toBe(boots);
    expect(items?.standardBoots).toBe(standardBoots);
    const count = bucket === null ? 0 : bucketSources(bucket, ENEMIES, TRAITS).length;
    expect(items?.reasons).toEqual([
      { code: 'ITEM_CORE', params: { winrate: 0.52, games: 5000 } },
      ...(bucket === null ? [] : [{ code: 'BOOTS_CONTEXT', params: { boots, count, bucket } }]),
    ]);
  });
});
