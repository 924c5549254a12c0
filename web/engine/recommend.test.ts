import { describe, expect, it } from 'vitest';
import { recommendDraft, toEngineProfile } from './recommend';
import { buildStatsIndex } from './stats-index';
import type { ChampionTraits, Draft, DraftAlly, EngineProfile, Role, StatsIndex } from './types';
import { makeBundle, matchupRow, roleRow } from '../test-support/bundle-rows';

const ONE_BUCKET = { fallbackChain: ['emerald_plus' as const], matchesByBucket: { emerald_plus: 100000 } };
const HIGH = { ci_low: 0.49, ci_high: 0.51 };
const NOW = Date.UTC(2026, 0, 31, 18, 4, 5, 123);

function draft(more: Partial<Draft> & { role?: Role | null; locked?: number | null; hover?: number | null } = {}): Draft {
  return {
    localPlayer: { assignedPosition: more.role === undefined ? 'middle' : more.role, championId: more.locked ?? null, hoverChampionId: more.hover ?? null },
    allies: more.allies ?? [],
    enemies: more.enemies ?? [],
    bans: more.bans ?? { ally: [], enemy: [] },
  };
}

const ally = (championId: number | null, assignedPosition: Role | null = null, hoverChampionId: number | null = null): DraftAlly => ({
  championId,
  hoverChampionId,
  assignedPosition,
});

// Mid laners 1..6, a jungler 20 (mostly jungle), a support 30, and enemies:
// 50 (middle share exactly 0.15), 51 (0.149), 60 and 61 (identical mid/top laners).
function index(): StatsIndex {
  return buildStatsIndex(
    makeBundle(
      {
        championRoles: [
          ...[1, 2, 3, 4, 5, 6].map((id) => roleRow(id, 'middle', 3000, { smoothed_wr: 0.5 + id * 0.004, ...HIGH })),
          roleRow(20, 'jungle', 5000, { smoothed_wr: 0.53, ...HIGH }),
          roleRow(20, 'top', 100, { smoothed_wr: 0.4 }),
          roleRow(30, 'utility', 5000, { smoothed_wr: 0.52, ...HIGH }),
          // Shares chosen so that the inferred middle probability is exactly 0.15 in doubles.
          roleRow(50, 'jungle', 6),
          roleRow(50, 'middle', 59),
          roleRow(50, 'bottom', 335),
          roleRow(51, 'top', 85355),
          roleRow(51, 'middle', 14645),
          roleRow(60, 'middle', 3000),
          roleRow(60, 'top', 1000),
          roleRow(61, 'middle', 3000),
          roleRow(61, 'top', 1000),
        ],
        matchups: [
          matchupRow('synergy', 1, 'middle', 20, 'jungle', 0.05, 900),
          matchupRow('synergy', 1, 'middle', 20, 'top', -0.05, 900),
          ...[1, 2, 3, 4, 5, 6].map((id) => matchupRow('lane', id, 'middle', 60, 'middle', 0.05 - id * 0.005, 900, HIGH)),
        ],
      },
      ONE_BUCKET,
    ),
  );
}

describe('recommendDraft', () => {
  const idx = index();

  it('without a role gives empty lists and no lane opponent but still bans', () => {
    const rec = recommendDraft(draft({ role: null, enemies: [{ championId: 60 }] }), idx, { now: NOW, profile: { pool: [], mainRoles: ['top'] } });
    expect(rec.meta).toEqual({
      patch: '11.17',
      aggregateVersion: 7,
      tierRequested: 'emerald_plus',
      role: null,
      autofill: false,
      lastPick: false,
      generatedAt: '2026-01-31T18:04:05.123Z',
    });
    expect(rec.lists).toEqual({ pool: [], counters: [], safe: [] });
    expect(rec.laneOpponent).toBeNull();
    expect(rec.enemyRoles.map((e) => e.championId)).toEqual([60]);
    expect(rec.bans.length).toBeGreaterThan(0);
    expect(rec.bans.map((b) => b.championId)).not.toContain(60);
  });

  it('gives an ally without a position its main role in the synergy pairs', () => {
    const score = (position: Role | null) =>
      recommendDraft(draft({ allies: [ally(20, position)] }), idx, { available: new Set([1]) }).lists.safe[0]?.breakdown.synergy;
    expect(score(null)).toBe(0.1 * (0.05 / 1));
    expect(score('top')).toBe(0.1 * (-0.05 / 1));
  });

  it('keeps hovered and picked champions of others out of lists and bans, and never bans the own hover', () => {
    const rec = recommendDraft(
      draft({ hover: 6, allies: [ally(null, 'top', 5), ally(20, 'jungle')], enemies: [{ championId: 30 }], bans: { ally: [4], enemy: [3] } }),
      idx,
    );
    const everywhere = [...rec.lists.safe, ...rec.lists.counters, ...rec.lists.pool, ...rec.bans].map((s) => s.championId);
    for (const id of [3, 4, 5, 20, 30]) expect(everywhere).not.toContain(id);
    expect(rec.lists.safe.map((s) => s.championId)).toContain(6);
    expect(rec.bans.map((b) => b.championId)).not.toContain(6);
  });

  it.each([
    [50, 0.15, true],
    [51, 0.149, false],
  ])('enemy %d with middle probability %d is a lane opponent: %s', (enemy, probability, expected) => {
    const rec = recommendDraft(draft({ enemies: [{ championId: enemy }] }), idx);
    expect(rec.laneOpponent).toEqual(expected ? { championId: enemy, role: 'middle', probability } : null);
  });

  it('orders lane opponents of equal probability by id and builds counters against them', () => {
    const rec = recommendDraft(draft({ enemies: [{ championId: 61 }, { championId: 60 }] }), idx);
    expect(rec.laneOpponent?.championId).toBe(60);
    expect(rec.laneOpponent?.role).toBe('middle');
    expect(rec.lists.counters.map((s) => s.championId)).toEqual([1, 2, 3, 4, 5]);
    expect(rec.lists.counters[0]?.reasons[0]).toMatchObject({ code: 'LANE_ADVANTAGE', params: { opponent: 60 } });
  });

  it.each([
    [['middle', 'top'], 'bottom', true],
    [['middle', 'top'], 'middle', false],
    [[], 'bottom', false],
  ] as const)('main roles %j assigned %s: autofill %s', (mainRoles, role, expected) => {
    const profile: EngineProfile = { pool: [], mainRoles };
    expect(recommendDraft(draft({ role }), idx, { profile }).meta.autofill).toBe(expected);
  });

  it('sets lastPick only when every ally and every enemy has a champion', () => {
    const allies = [ally(20), ally(30), ally(1), ally(2)];
    const four = [{ championId: 50 }, { championId: 51 }, { championId: 60 }, { championId: 61 }];
    expect(recommendDraft(draft({ allies, enemies: [...four, { championId: null }] }), idx).meta.lastPick).toBe(false);
    expect(recommendDraft(draft({ allies, enemies: [...four, { championId: 3 }] }), idx).meta.lastPick).toBe(true);
    expect(recommendDraft(draft({ enemies: [...four, { championId: 3 }] }), idx).meta.lastPick).toBe(false);
    expect(recommendDraft(draft({ allies: [...allies.slice(1), ally(null, null, 4)], enemies: [...four, { championId: 3 }] }), idx).meta.lastPick).toBe(false);
  });

  it('builds both compositions, the locked champion with the allies', () => {
    const t = (magic: number): ChampionTraits => ({ damage: { physical: 1 - magic, magic, true: 0 }, frontline: 1, engage: 1, cc: 1, reviewed: false });
    const traits = new Map([[1, t(1)], [20, t(0)], [30, t(0.5)], [60, t(0.25)]]);
    const rec = recommendDraft(draft({ locked: 1, allies: [ally(20, 'jungle'), ally(30, 'utility')], enemies: [{ championId: 60 }] }), idx, { traits });
    expect(rec.composition.ally.damage.magic).toBe((0 + 0.5 + 1) / 3);
    expect(rec.composition.ally.frontline).toBe(3);
    expect(rec.composition.enemy.damage.magic).toBe(0.25);
    const none = recommendDraft(draft({ locked: 1 }), idx);
    expect(none.composition.ally).toEqual({ damage: { physical: 0, magic: 0, true: 0 }, frontline: 0, engage: 0, cc: 0, alerts: [] });
  });

  it('stamps the current time without `now`', () => {
    const before = Date.now();
    const at = Date.parse(recommendDraft(draft(), idx).meta.generatedAt);
    expect(at).toBeGreaterThanOrEqual(before - 1);
    expect(recommendDraft(draft(), idx, { now: new Date(NOW) }).meta.generatedAt).toBe('2026-01-31T18:04:05.123Z');
  });
});

describe('toEngineProfile', () => {
  it('keeps the pool fields in order and the set main roles', () => {
    const entry = { championId: 7, role: 'jungle' as const, comfort: 0.4, games: 12, wins: 7, rank: 1, kda: 3.2 };
    expect(toEngineProfile({ roles: { main: 'jungle', secondary: 'jungle' }, pool: [entry] })).toEqual({
      pool: [{ championId: 7, role: 'jungle', comfort: 0.4, games: 12, wins: 7, rank: 1 }],
      mainRoles: ['jungle', 'jungle'],
    });
    expect(toEngineProfile({ roles: { main: null, secondary: 'top' }, pool: [] }).mainRoles).toEqual(['top']);
    expect(toEngineProfile({ roles: { main: null, secondary: null }, pool: [] }).mainRoles).toEqual([]);
  });
});
