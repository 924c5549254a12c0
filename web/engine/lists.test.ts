import { describe, expect, it } from 'vitest';
import { buildLists, safeScore, suggestBans } from './lists';
import { buildStatsIndex } from './stats-index';
import type { DraftContext, EngineProfile, StatsIndex } from './types';
import { makeBundle, matchupRow, roleRow } from '../test-support/bundle-rows';

const ONE_BUCKET = { fallbackChain: ['emerald_plus' as const], matchesByBucket: { emerald_plus: 10000 } };
const HIGH = { ci_low: 0.49, ci_high: 0.51 };
const OPP = 900; // the lane opponent, played top

function context(more: Partial<DraftContext> = {}): DraftContext {
  return {
    role: 'top',
    laneOpponents: [{ championId: OPP, probability: 0.9 }],
    enemies: [{ championId: OPP, role: 'top', laneProbability: 0.9 }],
    allies: [],
    unavailable: new Set(),
    available: null,
    profile: null,
    traits: new Map(),
    metaVsPool: 0.5,
    autofill: false,
    ...more,
  };
}

// Eight top laners 1..8 with rising win rates, each with a lane pair against the opponent;
// 9 has only 30 games; 10 has no lane pair at all.
function topIndex(): StatsIndex {
  const championRoles = [];
  const matchups = [];
  for (let id = 1; id <= 8; id++) {
    championRoles.push(roleRow(id, 'top', 2000, { smoothed_wr: 0.48 + id * 0.005, ...HIGH }));
    matchups.push(matchupRow('lane', id, 'top', OPP, 'top', 0.05 - id * 0.01, 800, HIGH));
  }
  championRoles.push(roleRow(9, 'top', 30, { smoothed_wr: 0.6 }));
  matchups.push(matchupRow('lane', 9, 'top', OPP, 'top', 0.1, 20));
  championRoles.push(roleRow(10, 'top', 2000, { smoothed_wr: 0.5, ...HIGH }));
  championRoles.push(roleRow(OPP, 'top', 2000, { smoothed_wr: 0.52, ...HIGH }));
  return buildStatsIndex(makeBundle({ championRoles, matchups }, ONE_BUCKET));
}

const profile: EngineProfile = {
  pool: [
    { championId: 9, role: 'top', comfort: 1, games: 40, wins: 30, rank: 1 },
    { championId: 2, role: 'top', comfort: 0.5, games: 10, wins: 5, rank: 2 },
    { championId: 3, role: 'jungle', comfort: 0.9, games: 10, wins: 5, rank: 3 },
  ],
  mainRoles: ['top'],
};

const ids = (list: { championId: number }[]) => list.map((s) => s.championId);

describe('buildLists', () => {
  const index = topIndex();

  it('ranks counters by lane plus enemies and cuts every list to five', () => {
    const lists = buildLists(index, context());
    expect(ids(lists.counters)).toEqual([1, 2, 3, 4, 5]);
    for (const s of lists.counters) expect(s.reasons.some((r) => r.code === 'LOW_EXPERIENCE')).toBe(false);
    expect(lists.pool).toEqual([]);
    expect(lists.safe.length).toBe(5);
    for (const list of [lists.counters, lists.safe]) {
      for (let i = 1; i < list.length; i++) expect(list[i - 1]!.score).toBeGreaterThanOrEqual(list[i]!.score);
    }
  });

  it('leaves out unavailable champions and those outside the pickable set', () => {
    const lists = buildLists(index, context({ unavailable: new Set([1, 3]), available: new Set([1, 2, 3, 4, 5, 10]) }));
    expect(ids(lists.counters)).toEqual([2, 4, 5]);
    expect(ids(lists.safe).sort()).toEqual([10, 2, 4, 5].sort());
  });

  it('keeps a thin pool champion in the pool but out of counters and safe', () => {
    const lists = buildLists(index, context({ profile }));
    expect(ids(lists.pool).sort()).toEqual([2, 9]);
    expect(ids(lists.counters)).not.toContain(9);
    expect(ids(lists.safe)).not.toContain(9);
    // Out of the pool: the counters carry the caveat first.
    const c1 = lists.counters.find((s) => s.championId === 1)!;
    expect(c1.reasons[0]).toEqual({ code: 'LOW_EXPERIENCE', params: { games: 0 } });
    expect(lists.counters.find((s) => s.championId === 2)!.reasons.some((r) => r.code === 'LOW_EXPERIENCE')).toBe(false);
  });

  it('gives no counters without a lane opponent while pool and safe stay', () => {
    const lists = buildLists(index, context({ laneOpponents: [], profile }));
    expect(lists.counters).toEqual([]);
    expect(lists.pool.length).toBe(2);
    expect(lists.safe.length).toBe(5);
  });

  it('starts every safe suggestion with SAFE_BLIND and scores it with the safe score', () => {
    const lists = buildLists(index, context());
    for (const s of lists.safe) {
      expect(s.reasons[0]?.code).toBe('SAFE_BLIND');
      expect(s.reasons.length).toBeLessThanOrEqual(3);
      expect(s.score).toBe(safeScore(s.championId, 'top', index, s.winrate).score);
    }
    // Champion 10 has no lane rows: win rate - 0.55 and no hard counter.
    expect(safeScore(10, 'top', index, 0.5)).toEqual({ score: 0.5 - 0.5 - 0.05, hardCounters: 0 });
  });
});

describe('ties', () => {
  it('orders equal scores by ascending champion id in every list', () => {
    const same = { smoothed_wr: 0.53, ...HIGH };
    const index = buildStatsIndex(
      makeBundle(
        {
          championRoles: [33, 31, 32].map((id) => roleRow(id, 'utility', 3000, same)),
          matchups: [33, 31, 32].map((id) => matchupRow('lane', id, 'utility', OPP, 'utility', 0.02, 900, HIGH)),
        },
        ONE_BUCKET,
      ),
    );
    const poolOfAll: EngineProfile = {
      pool: [33, 31, 32].map((championId, i) => ({ championId, role: 'utility' as const, comfort: 0.5, games: 1, wins: 1, rank: i + 1 })),
      mainRoles: [],
    };
    const lists = buildLists(index, context({ role: 'utility', profile: poolOfAll }));
    for (const list of [lists.pool, lists.counters, lists.safe]) expect(ids(list)).toEqual([31, 32, 33]);
    expect(ids(suggestBans(index, { role: null, myChampion: null, excluded: new Set() }))).toEqual([31, 32, 33]);
  });
});

describe('safeScore', () => {
  it('penalises the spread and the hard counters of the usable lane rows', () => {
    const index = buildStatsIndex(
      makeBundle(
        {
          matchups: [
            matchupRow('lane', 1, 'top', 2, 'top', 0.02, 300),
            matchupRow('lane', 1, 'top', 3, 'top', 0.0, 300),
            matchupRow('lane', 1, 'top', 4, 'top', -0.05, 300),
            matchupRow('lane', 1, 'top', 5, 'top', -0.2, 20),
          ],
        },
        ONE_BUCKET,
      ),
    );
    const mean = (0.02 + 0.0 + -0.05) / 3;
    const sd = Math.sqrt(((0.02 - mean) ** 2 + (0 - mean) ** 2 + (-0.05 - mean) ** 2) / 3);
    const result = safeScore(1, 'top', index, 0.52);
    expect(result.hardCounters).toBe(1);
    expect(sd).toBeCloseTo(0.0294, 4);
    expect(result.score).toBeCloseTo(0.52 - 0.5 - 0.5 * sd - 0.01, 15);
    // A bucket whose lane rows are all insufficient gives no rows at all.
    expect(safeScore(1, 'jungle', index, 0.52)).toEqual({ score: 0.52 - 0.5 - 0.05, hardCounters: 0 });
  });
});

describe('suggestBans', () => {
  const rows = [
    roleRow(1, 'top', 1000, { smoothed_wr: 0.53, ...HIGH }), // meta threat
    roleRow(2, 'top', 2000, { smoothed_wr: 0.505, ...HIGH }), // threat without reason
    roleRow(3, 'top', 3000, { smoothed_wr: 0.5, ...HIGH }), // never, unless it counters
    roleRow(4, 'top', 500, { smoothed_wr: 0.49 }),
    roleRow(4, 'jungle', 500, { smoothed_wr: 0.56 }),
    roleRow(5, 'top', 40, { smoothed_wr: 0.7 }), // insufficient
    roleRow(6, 'top', 1000, { smoothed_wr: 0.55, ...HIGH }), // the player's champion
  ];
  const matchups = [
    matchupRow('lane', 6, 'top', 3, 'top', -0.03, 400),
    matchupRow('lane', 6, 'top', 1, 'top', -0.02, 20),
  ];
  const index = buildStatsIndex(makeBundle({ championRoles: rows, matchups }, ONE_BUCKET));

  it('scores the meta threat alone without a champion of the player', () => {
    const bans = suggestBans(index, { role: null, myChampion: null, excluded: new Set() });
    expect(ids(bans)).toEqual([4, 6, 1, 2]);
    const by = (id: number) => bans.find((b) => b.championId === id)!;
    expect(by(1)).toEqual({
      championId: 1,
      score: 0 + 1 * ((0.53 - 0.5) * 0.1 * 10),
      reasons: [{ code: 'BAN_META_THREAT', params: { winrate: 0.53, pickRate: 0.1 } }],
    });
    expect(by(4).score).toBe((0.56 - 0.5) * (1000 / 10000) * 10);
    expect(by(2).reasons).toEqual([]);
  });

  it('halves the meta threat and adds the counter threat once the player has a champion and role', () => {
    const bans = suggestBans(index, { role: 'top', myChampion: 6, excluded: new Set([4]) });
    expect(ids(bans)).toEqual([3, 1, 2]);
    const three = bans[0]!;
    expect(three.score).toBe(10 * 0.3 * 0.03 + 0.5 * 0);
    expect(three.reasons).toEqual([{ code: 'BAN_COUNTERS_YOU', params: { champion: 6, delta: -0.03, games: 400 } }]);
    // The insufficient pair against 1 does not count.
    expect(bans[1]!.score).toBe(0 + 0.5 * ((0.53 - 0.5) * 0.1 * 10));
    // Without a role there is no counter threat: 3 is never a ban.
    expect(ids(suggestBans(index, { role: null, myChampion: 6, excluded: new Set() }))).toEqual([4, 1, 2]);
  });

  it('is empty when the last bucket has no matches', () => {
    const none = buildStatsIndex(makeBundle({ championRoles: rows }, { fallbackChain: ['emerald_plus'], matchesByBucket: {} }));
    expect(suggestBans(none, { role: null, myChampion: null, excluded: new Set() })).toEqual([]);
  });
});
