import { describe, expect, it } from 'vitest';
import { buildReasons, scoreCandidate, toSuggestion } from './scoring';
import { buildStatsIndex } from './stats-index';
import type { ChampionTraits, DraftContext, EngineProfile, MatchupRow, Reason } from './types';
import { makeBundle, matchupRow, roleRow } from '../test-support/bundle-rows';

const X = 10; // the candidate
const A = 20; // the lane opponent
const B = 30; // the enemy jungler
const C = 40; // the ally

/** Wide enough to be "high" at 1000+ games: width 0.02. */
const HIGH = { ci_low: 0.49, ci_high: 0.51 };

function context(more: Partial<DraftContext> = {}): DraftContext {
  return {
    role: 'middle',
    laneOpponents: [],
    enemies: [],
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

function indexWith(matchups: MatchupRow[], candidate = roleRow(X, 'middle', 1500, { smoothed_wr: 0.53, ci_low: 0.515, ci_high: 0.545 })) {
  return buildStatsIndex(makeBundle({ championRoles: [candidate], matchups }));
}

describe('the worked example', () => {
  const index = indexWith([
    matchupRow('lane', X, 'middle', A, 'middle', 0.03, 600, HIGH),
    matchupRow('cross', X, 'middle', B, 'jungle', 0.02, 900),
    matchupRow('synergy', X, 'middle', C, 'utility', 0.015, 900),
  ]);
  const ctx = context({
    laneOpponents: [{ championId: A, probability: 0.8 }],
    enemies: [
      { championId: A, role: 'middle', laneProbability: 0.8 },
      { championId: B, role: 'jungle', laneProbability: 0.1 },
    ],
    allies: [{ championId: C, role: 'utility' }],
  });
  const candidate = scoreCandidate(X, index, ctx);

  it('scores every part to the last digit', () => {
    expect(candidate?.stat.confidence).toBe('high');
    expect(candidate?.deltaVsLane).toBe(0.03);
    expect(candidate?.laneGames).toBe(600);
    expect(candidate?.breakdown).toEqual({
      meta: 0.2 * 1 * (0.53 - 0.5),
      lane: 0.3 * 1 * (0.8 * 0.03),
      enemies: 0.1 * ((1.35 * 0.02) / ((1 - 0.8) * 1 + (1 - 0.1) * 1.5)),
      synergy: 0.1 * 0.015,
      composition: 0,
      comfort: 0,
      uncertainty: -(0.25 * (0.545 - 0.515)),
    });
    // The same numbers as literals, as doubles give them.
    expect(candidate?.breakdown.meta).toBe(0.006000000000000005);
    expect(candidate?.breakdown.lane).toBe(0.0072);
    expect(candidate?.breakdown.enemies).toBe(0.001741935483870968);
    expect(candidate?.breakdown.uncertainty).toBe(-0.007500000000000007);
    expect(candidate?.score).toBe(0.008941935483870966);
    expect(candidate?.enemyGains).toEqual([{ championId: B, delta: 0.02 }]);
    expect(candidate?.bestSynergy).toEqual({ championId: C, delta: 0.015 });
  });

  it('gives lane, meta and team reasons and cuts synergy', () => {
    expect(buildReasons(candidate!, ctx)).toEqual([
      { code: 'LANE_ADVANTAGE', params: { opponent: A, delta: 0.03, games: 600 } },
      { code: 'META_STRONG', params: { winrate: 0.53, tier: 'emerald_plus' } },
      { code: 'TEAM_ADVANTAGE', params: { first: B, second: 0 } },
    ]);
  });

  it('turns into a suggestion with the candidate score unless a ranking score is given', () => {
    const reasons: Reason[] = [];
    const s = toSuggestion(candidate!, reasons);
    expect(s).toMatchObject({ championId: X, role: 'middle', score: candidate!.score, winrate: 0.53, ci: [0.515, 0.545], games: 1500, confidence: 'high', deltaVsLane: 0.03 });
    expect(toSuggestion(candidate!, reasons, 0.25).score).toBe(0.25);
  });
});

describe('scoreCandidate', () => {
  const pool: EngineProfile = {
    pool: [{ championId: X, role: 'middle', comfort: 0.5, games: 20, wins: 12, rank: 1 }],
    mainRoles: ['middle'],
  };
  const index = indexWith([matchupRow('lane', X, 'middle', A, 'middle', 0.05, 600, HIGH)]);

  it.each([
    // metaVsPool, autofill, meta factor, pool factor
    [0, false, 2, 0],
    [1, false, 0, 2],
    [1, true, 0, 1],
    [1.7, false, 0, 2],
    [-0.2, false, 2, 0],
    [Number.NaN, false, 1, 1],
  ])('metaVsPool %d (autofill %s) weighs meta by %d and comfort by %d', (metaVsPool, autofill, metaFactor, poolFactor) => {
    const c = scoreCandidate(X, index, context({ metaVsPool, autofill, profile: pool, laneOpponents: [{ championId: A, probability: 0.4 }] }))!;
    expect(c.breakdown.meta).toBe(0.2 * metaFactor * (0.53 - 0.5));
    expect(c.breakdown.lane).toBe(0.3 * metaFactor * (0.4 * 0.05));
    expect(c.breakdown.comfort).toBe(0.2 * poolFactor * (0.5 * 0.06));
    expect(c.deltaVsLane).toBe((0.4 * 0.05) / 0.4);
  });

  it('has no score without a row in the role', () => {
    expect(scoreCandidate(X, index, context({ role: 'top' }))).toBeUndefined();
  });

  it('leaves the lane empty without opponents', () => {
    const c = scoreCandidate(X, index, context())!;
    expect([c.deltaVsLane, c.breakdown.lane, c.laneGames]).toEqual([null, 0, 0]);
    expect(buildReasons(c, context()).map((r) => r.code)).toEqual(['META_STRONG']);
  });

  it('averages lane deltas over every opponent, a missing pair counting 0, and needs games for deltaVsLane', () => {
    const two = scoreCandidate(X, index, context({
      laneOpponents: [{ championId: A, probability: 0.5 }, { championId: B, probability: 0.5 }],
    }))!;
    expect(two.deltaVsLane).toBe((0.5 * 0.05) / (0.5 + 0.5));
    const noGames = indexWith([matchupRow('lane', X, 'middle', A, 'middle', 0.05, 0)]);
    const c = scoreCandidate(X, noGames, context({ laneOpponents: [{ championId: A, probability: 0.4 }] }))!;
    expect(c.deltaVsLane).toBeNull();
    expect(c.breakdown.lane).toBe(0.3 * 1 * (0.4 * 0.05));
  });

  it('takes the later of two hard counters, only at high confidence, and puts it first', () => {
    const counters = indexWith([
      matchupRow('lane', X, 'middle', A, 'middle', -0.06, 5000, HIGH),
      matchupRow('lane', X, 'middle', B, 'middle', -0.04, 5000, HIGH),
      matchupRow('lane', X, 'middle', C, 'middle', -0.09, 500),
    ]);
    const lanes = [
      { championId: A, probability: 0.5 },
      { championId: B, probability: 0.3 },
      { championId: C, probability: 0.2 },
    ];
    const c = scoreCandidate(X, counters, context({ laneOpponents: lanes }))!;
    expect(c.hardCounteredBy).toEqual({ championId: B, delta: -0.04 });

    // A low-sample candidate with a caveat keeps exactly these three.
    const thin = indexWith(
      [matchupRow('lane', X, 'middle', A, 'middle', -0.06, 5000, HIGH)],
      roleRow(X, 'middle', 150, { smoothed_wr: 0.56, ci_low: 0.4, ci_high: 0.7 }),
    );
    const t = scoreCandidate(X, thin, context({ laneOpponents: lanes }))!;
    expect(buildReasons(t, context({ laneOpponents: lanes }), [{ code: 'LOW_EXPERIENCE', params: { games: 0 } }])).toEqual([
      { code: 'LANE_HARD_COUNTER', params: { opponent: A, delta: -0.06 } },
      { code: 'LOW_EXPERIENCE', params: { games: 0 } },
      { code: 'LOW_SAMPLE', params: { games: 150 } },
    ]);
  });

  it('weighs enemies by their chance of not being the lane opponent, junglers more', () => {
    const cross = indexWith([
      matchupRow('cross', X, 'middle', B, 'jungle', 0.04, 900),
      matchupRow('cross', X, 'middle', A, 'top', 0.04, 900),
    ]);
    const enemies = [
      { championId: B, role: 'jungle' as const, laneProbability: 0.1 },
      { championId: A, role: 'top' as const, laneProbability: 0.1 },
      { championId: C, role: 'bottom' as const, laneProbability: 0 },
    ];
    const c = scoreCandidate(X, cross, context({ enemies }))!;
    const wB = (1 - 0.1) * 1.5;
    const wA = (1 - 0.1) * 1;
    expect(c.breakdown.enemies).toBe(0.1 * ((wB * 0.04 + wA * 0.04) / (wB + wA + 1)));
    expect(c.enemyGains).toEqual([{ championId: B, delta: 0.04 }, { championId: A, delta: 0.04 }]);
    // A jungle candidate weighs the enemy jungler plainly.
    const jungle = buildStatsIndex(makeBundle({
      championRoles: [roleRow(X, 'jungle', 1500)],
      matchups: [matchupRow('cross', X, 'jungle', B, 'jungle', 0.04, 900)],
    }));
    const j = scoreCandidate(X, jungle, context({ role: 'jungle', enemies: [{ championId: B, role: 'jungle', laneProbability: 0.7 }] }))!;
    expect(j.breakdown.enemies).toBe(0.2 * ((0 + (1 - 0.7) * 1 * 0.04) / ((1 - 0.7) * 1)));
  });

  it('averages synergy over every ally and names the best', () => {
    const syn = indexWith([matchupRow('synergy', X, 'middle', C, 'utility', 0.06, 900)]);
    const allies = [
      { championId: A, role: 'top' as const },
      { championId: C, role: 'utility' as const },
      { championId: B, role: 'jungle' as const },
    ];
    const c = scoreCandidate(X, syn, context({ allies }))!;
    expect(c.breakdown.synergy).toBe(0.1 * (0.06 / 3));
    expect(c.bestSynergy).toEqual({ championId: C, delta: 0.06 });
  });

  it('adds the composition fit and its gap', () => {
    const physical: ChampionTraits = { damage: { physical: 0.8, magic: 0.2, true: 0 }, frontline: 0, engage: 0, cc: 0, reviewed: false };
    const mage: ChampionTraits = { damage: { physical: 0.2, magic: 0.8, true: 0 }, frontline: 2, engage: 2, cc: 1, reviewed: false };
    const traits = new Map([[A, physical], [C, physical], [X, mage]]);
    const allies = [{ championId: A, role: 'top' as const }, { championId: C, role: 'utility' as const }];
    const c = scoreCandidate(X, index, context({ allies, traits }))!;
    expect(c.breakdown.composition).toBe(0.1 * (0 + 0.02 + 0.015 + 0.01));
    expect(c.gap).toBe('FILLS_GAP_MAGIC');
    // Meta 0.006 outweighs composition 0.0045.
    expect(buildReasons(c, context({ allies, traits })).map((r) => r.code)).toEqual(['META_STRONG', 'FILLS_GAP_MAGIC']);
  });
});

describe('buildReasons', () => {
  const index = indexWith([], roleRow(X, 'middle', 1500, { smoothed_wr: 0.505, ...HIGH }));

  it('gives no META_STRONG under a margin of 0.01, and a zero-weight one last at metaVsPool 1', () => {
    const profile: EngineProfile = { pool: [{ championId: X, role: 'middle', comfort: 1, games: 0, wins: 0, rank: 3 }], mainRoles: [] };
    const c = scoreCandidate(X, index, context({ profile }))!;
    expect(buildReasons(c, context({ profile }))).toEqual([{ code: 'COMFORT', params: { rank: 3, winrate: 0, games: 0 } }]);

    const strong = indexWith([matchupRow('synergy', X, 'middle', C, 'utility', 0.02, 900)], roleRow(X, 'middle', 1500, { smoothed_wr: 0.54, ...HIGH }));
    const allies = [{ championId: C, role: 'utility' as const }];
    const s = scoreCandidate(X, strong, context({ metaVsPool: 1, allies }))!;
    expect(s.breakdown.meta).toBe(0);
    expect(buildReasons(s, context({ metaVsPool: 1, allies })).map((r) => r.code)).toEqual(['SYNERGY', 'META_STRONG']);
  });

  it('names the second enemy gain of TEAM_ADVANTAGE and skips gains under 0.01', () => {
    const cross = indexWith([
      matchupRow('cross', X, 'middle', A, 'top', 0.015, 900),
      matchupRow('cross', X, 'middle', B, 'jungle', 0.03, 900),
      matchupRow('cross', X, 'middle', C, 'bottom', 0.009, 900),
    ]);
    const enemies = [
      { championId: A, role: 'top' as const, laneProbability: 0 },
      { championId: B, role: 'jungle' as const, laneProbability: 0 },
      { championId: C, role: 'bottom' as const, laneProbability: 0 },
    ];
    const c = scoreCandidate(X, cross, context({ enemies }))!;
    expect(buildReasons(c, context({ enemies })).find((r) => r.code === 'TEAM_ADVANTAGE')).toEqual({ code: 'TEAM_ADVANTAGE', params: { first: B, second: A } });
  });
});
