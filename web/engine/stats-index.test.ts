import { describe, expect, it } from 'vitest';
import { buildStatsIndex, confidenceFor } from './stats-index';
import { makeBundle, matchupRow, roleRow, setupRow } from '../test-support/bundle-rows';

describe('confidenceFor', () => {
  it.each([
    [49, 0.01, 'insufficient'],
    [50, 0.2, 'low'],
    [199, 0.01, 'low'],
    [200, 0.01, 'medium'],
    [999, 0.01, 'medium'],
    [1000, 0.04, 'high'],
    [1000, 0.041, 'medium'],
    // 0.53 - 0.48 is a little above 0.05 in doubles: wide, so medium.
    [1000, 0.53 - 0.48, 'medium'],
    // 0.52 - 0.48 is 0.040000000000000036 in doubles, which is wider than 0.04.
    [5000, 0.52 - 0.48, 'medium'],
    [5000, 0.519 - 0.48, 'high'],
  ] as const)('%d games, width %d -> %s', (games, width, expected) => {
    expect(confidenceFor(games, width)).toBe(expected);
  });
});

describe('bucket choice', () => {
  const twoBuckets = (gamesFirst: number, gamesSecond: number) =>
    buildStatsIndex(
      makeBundle({
        championRoles: [
          roleRow(1, 'top', gamesFirst, { smoothed_wr: 0.51 }),
          roleRow(1, 'top', gamesSecond, { tier_bucket: 'all', smoothed_wr: 0.52 }),
        ],
      }),
    );

  it.each([
    [50, 5000, 'emerald_plus', 0.51],
    [49, 49, 'emerald_plus', 0.51],
    [30, 45, 'all', 0.52],
    [10, 5000, 'all', 0.52],
  ] as const)('first %d, second %d games -> %s', (a, b, tier, winrate) => {
    const stats = twoBuckets(a, b).championRole(1, 'top');
    expect(stats?.tierUsed).toBe(tier);
    expect(stats?.winrate).toBe(winrate);
  });

  it('answers with games over matches as pick rate, ban share as ban rate, and none without a row', () => {
    const index = buildStatsIndex(
      makeBundle(
        { championRoles: [roleRow(1, 'top', 500, { ban_share: 0.07, ci_low: 0.48, ci_high: 0.53 })] },
        { matchesByBucket: { emerald_plus: 2000 } },
      ),
    );
    expect(index.championRole(1, 'top')).toEqual({
      games: 500,
      winrate: 0.5,
      ciLow: 0.48,
      ciHigh: 0.53,
      confidence: 'medium',
      tierUsed: 'emerald_plus',
      championId: 1,
      role: 'top',
      pickRate: 0.25,
      banRate: 0.07,
    });
    expect(index.championRole(1, 'jungle')).toBeUndefined();
    expect(index.championRole(2, 'top')).toBeUndefined();
  });

  it('gives pick rate 0 and no pick rates when the bucket has no match count', () => {
    const index = buildStatsIndex(
      makeBundle({ championRoles: [roleRow(1, 'top', 500)] }, { fallbackChain: ['emerald_plus'], matchesByBucket: {} }),
    );
    expect(index.championRole(1, 'top')?.pickRate).toBe(0);
    expect(index.championPickRates().size).toBe(0);
  });
});

describe('filing', () => {
  it('ignores buckets outside the chain and lets a repeated key answer with the later row', () => {
    const index = buildStatsIndex(
      makeBundle({
        championRoles: [
          roleRow(5, 'middle', 900, { tier_bucket: 'gold' }),
          roleRow(1, 'top', 100, { smoothed_wr: 0.4 }),
          roleRow(1, 'top', 120, { smoothed_wr: 0.6 }),
        ],
        matchups: [
          matchupRow('lane', 1, 'top', 2, 'top', 0.01, 100),
          matchupRow('lane', 1, 'top', 2, 'top', 0.03, 100),
          matchupRow('lane', 1, 'top', 3, 'top', -0.02, 10, { tier_bucket: 'gold' }),
        ],
      }),
    );
    expect(index.candidates('middle')).toEqual([]);
    expect(index.championRole(5, 'middle')).toBeUndefined();
    expect(index.championRole(1, 'top')?.winrate).toBe(0.6);
    expect(index.pair('lane', 1, 'top', 2, 'top')?.delta).toBe(0.03);
    expect(index.laneMatchups(1, 'top').map((p) => p.delta)).toEqual([0.01, 0.03]);
    expect(index.pair('cross', 1, 'top', 2, 'top')).toBeUndefined();
  });

  it('lists lane matchups from the first bucket that has any, however few their games', () => {
    const index = buildStatsIndex(
      makeBundle({
        matchups: [
          matchupRow('lane', 1, 'top', 2, 'top', 0.02, 120, { tier_bucket: 'all' }),
          matchupRow('lane', 1, 'top', 3, 'top', -0.01, 10),
          matchupRow('lane', 1, 'top', 4, 'top', 0.05, 20),
        ],
      }),
    );
    const rows = index.laneMatchups(1, 'top');
    expect(rows.map((r) => [r.delta, r.games, r.tierUsed, r.confidence])).toEqual([
      [-0.01, 10, 'emerald_plus', 'insufficient'],
      [0.05, 20, 'emerald_plus', 'insufficient'],
    ]);
    expect(index.laneMatchups(1, 'jungle')).toEqual([]);
  });

  it('answers setup rows from the first bucket holding both the champion row and setup rows', () => {
    const index = buildStatsIndex(
      makeBundle({
        championRoles: [roleRow(1, 'top', 500), roleRow(1, 'top', 800, { tier_bucket: 'all', smoothed_wr: 0.52 })],
        setups: [
          setupRow(1, 'top', 'boots', '3047', 300, { tier_bucket: 'all' }),
          setupRow(1, 'top', 'boots', '3111', 200, { tier_bucket: 'all' }),
          setupRow(1, 'jungle', 'boots', '3047', 300),
        ],
      }),
    );
    const answer = index.setupRows(1, 'top');
    expect(answer?.tier).toBe('all');
    expect(answer?.championGames).toBe(800);
    expect(answer?.championWinrate).toBe(0.52);
    expect(answer?.rows.map((r) => r.setup_value)).toEqual(['3047', '3111']);
    // Setup rows without a champion-role row in the same bucket answer nothing.
    expect(index.setupRows(1, 'jungle')).toBeUndefined();
  });
});

describe('role shares, candidates and pick rates', () => {
  const index = buildStatsIndex(
    makeBundle({
      championRoles: [
        roleRow(7, 'middle', 5),
        roleRow(9, 'middle', 90, { tier_bucket: 'all' }),
        roleRow(9, 'top', 10, { tier_bucket: 'all' }),
        roleRow(3, 'middle', 300, { tier_bucket: 'all' }),
      ],
    }),
  );

  it('smooths the last bucket role shares', () => {
    const d = index.roleDistribution(9);
    expect(d.middle).toBe((0.9 + 0.01) / 1.05);
    expect(d.top).toBe((0.1 + 0.01) / 1.05);
    expect(d.jungle).toBe(0.01 / 1.05);
    // 7 only has a row in the first bucket: the last bucket knows nothing of it.
    expect(Object.values(index.roleDistribution(7))).toEqual([0.2, 0.2, 0.2, 0.2, 0.2]);
  });

  it('lists candidates of every bucket ascending, whatever their games', () => {
    expect(index.candidates('middle')).toEqual([3, 7, 9]);
    expect(index.candidates('top')).toEqual([9]);
  });

  it('sums pick rates over roles in the last bucket', () => {
    expect([...index.championPickRates()]).toEqual([
      [9, 90 / 100000 + 10 / 100000],
      [3, 300 / 100000],
    ]);
  });

  it('answers nothing with an empty chain', () => {
    const empty = buildStatsIndex(
      makeBundle({ championRoles: [roleRow(1, 'top', 500)], matchups: [matchupRow('lane', 1, 'top', 2, 'top', 0, 90)] }, { fallbackChain: [] }),
    );
    expect(empty.championRole(1, 'top')).toBeUndefined();
    expect(empty.pair('lane', 1, 'top', 2, 'top')).toBeUndefined();
    expect(empty.laneMatchups(1, 'top')).toEqual([]);
    expect(empty.setupRows(1, 'top')).toBeUndefined();
    expect(empty.candidates('top')).toEqual([]);
    expect(empty.championPickRates().size).toBe(0);
    expect(Object.values(empty.roleDistribution(1))).toEqual([0.2, 0.2, 0.2, 0.2, 0.2]);
  });
});
