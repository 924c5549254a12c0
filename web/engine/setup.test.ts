import { describe, expect, it } from 'vitest';
import { makeBundle, roleRow, setupRow } from '../test-support/bundle-rows';
import { staticFixtures } from '../test-support/bundle-generator';
import { traits } from '../test-support/setup-fixtures';
import { buildSetup, buildSetupInput, itemRulesFor, type SetupInput } from './setup';
import { buildStatsIndex } from './stats-index';
import type { Draft, Role, StatsIndex, TraitsMap } from './types';

const NO_ROLES: Record<Role, number> = { top: 0, jungle: 0, middle: 0, bottom: 0, utility: 0 };

/** An index that answers only role distributions, which is all the setup input reads. */
function distributions(byChampion: Record<number, Partial<Record<Role, number>>>): StatsIndex {
  return {
    roleDistribution: (id: number) => ({ ...NO_ROLES, ...(byChampion[id] ?? { top: 0.2, jungle: 0.2, middle: 0.2, bottom: 0.2, utility: 0.2 }) }),
  } as unknown as StatsIndex;
}

function draft(
  champion: number | null,
  position: Role | null,
  enemies: (number | null)[],
  hover: number | null = null,
): Draft {
  return {
    localPlayer: { championId: champion, assignedPosition: position, hoverChampionId: hover },
    allies: [],
    enemies: enemies.map((championId) => ({ championId })),
    bans: { ally: [], enemy: [] },
  };
}

describe('buildSetupInput', () => {
  const index = distributions({
    1: { jungle: 0.6, top: 0.4 },
    20: { middle: 0.5, top: 0.5 },
    21: { middle: 0.5, top: 0.5 },
    30: { middle: 0.49, top: 0.51 },
  });

  it('needs a locked champion; a hover does not count', () => {
    expect(buildSetupInput(draft(null, 'middle', [20], 7), index)).toBeNull();
  });

  it.each<[string, Role | null, (number | null)[], Role, number | null]>([
    ['probability exactly 0.5 makes the opponent', 'middle', [null, 20], 'middle', 20],
    ['0.49 is not enough', 'middle', [30], 'middle', null],
    ['two enemies at exactly 0.5: the earlier', 'middle', [21, 20], 'middle', 21],
    ['no enemy champion, no opponent', 'middle', [null, null], 'middle', null],
    ['without a position: the main role', null, [20], 'jungle', null],
  ])('%s', (_name, position, enemies, role, opponent) => {
    const input = buildSetupInput(draft(1, position, enemies), index);
    expect(input).toEqual({
      championId: 1,
      role,
      laneOpponentId: opponent,
      enemyChampionIds: enemies.filter((e): e is number => e !== null),
    });
  });
});

describe('buildSetup', () => {
  const fixtures = staticFixtures();
  const staticData = { runeTrees: fixtures.runeTrees, items: fixtures.items, spells: fixtures.spells };
  const page = '8100:8300:8112,8126,8136,8135,8304,8321,5008,5008,5001';
  const champion = 1;
  const setups = [
    setupRow(champion, 'middle', 'runes', page, 3000, { tier_bucket: 'all' }),
    setupRow(champion, 'middle', 'spells', '4,14', 3000, { tier_bucket: 'all' }),
    setupRow(champion, 'middle', 'skill_max', 'QEW', 3000, { tier_bucket: 'all' }),
    setupRow(champion, 'middle', 'boots', '3020', 3000, { tier_bucket: 'all' }),
    setupRow(champion, 'middle', 'core', '6655>3020', 3000, { tier_bucket: 'all' }), // boots in a core: invalid
    setupRow(champion, 'middle', 'item1', '6655', 3000, { tier_bucket: 'all' }),
    setupRow(champion, 'middle', 'situational', '3157', 3000, {
      tier_bucket: 'all',
      context_kind: 'enemy_bucket',
      context_value: 'mucho_ad',
      smoothed_wr: 0.55,
      ci_low: 0.54,
      ci_high: 0.56,
    }),
    // Only the requested bucket has a row for top, and no setup rows: no setup in top.
    setupRow(champion, 'jungle', 'runes', 'not a page', 3000, { tier_bucket: 'all' }),
  ];
  const index = buildStatsIndex(
    makeBundle({
      championRoles: [
        roleRow(champion, 'middle', 5000, { smoothed_wr: 0.51 }), // in emerald_plus, without setup rows
        roleRow(champion, 'middle', 40000, { tier_bucket: 'all', smoothed_wr: 0.52 }),
        roleRow(champion, 'top', 5000),
        roleRow(champion, 'jungle', 5000, { tier_bucket: 'all' }),
      ],
      setups,
    }),
  );
  const ad: TraitsMap = new Map([
    [10, traits(0.1)],
    [11, traits(0.2)],
    [12, traits(0.6)],
  ]);
  const input: SetupInput = { championId: champion, role: 'middle', laneOpponentId: 10, enemyChampionIds: [10, 11, 12] };
  const now = Date.UTC(2026, 0, 31, 18, 4, 5, 123);

  it('assembles every choice from the bucket that has setup rows', () => {
    const setup = buildSetup(index, input, { staticData, traits: ad, now });
    expect(setup?.meta).toEqual({ patch: '11.17', aggregateVersion: 7, tierUsed: 'all', generatedAt: '2026-01-31T18:04:05.123Z' });
    expect(setup).toMatchObject({ championId: champion, role: 'middle', laneOpponentId: 10, enemyBuckets: ['mucho_ad'] });
    expect(setup?.runes?.standard.perkIds[0]).toBe(8112);
    expect(setup?.spells?.standard.spellIds).toEqual([4, 14]);
    expect(setup?.skills?.standard.order).toBe('QEWQQRQEQEREEWWRWW');
    expect(setup?.items).toMatchObject({ boots: 3020, core: [6655], start: [] });
    expect(setup?.items?.situational).toMatchObject([{ itemId: 3157, bucket: 'mucho_ad', sourceChampionIds: [10, 11], delta: 0.55 - 0.52 }]);
  });

  it('leaves out the choices whose rows give nothing, and differs between calls only in its time', () => {
    const jungle = buildSetup(index, { ...input, role: 'jungle' }, { staticData, traits: new Map() });
    expect(jungle).toMatchObject({ runes: null, spells: null, skills: null, items: null, enemyBuckets: [] });
    const a = buildSetup(index, input, { staticData, traits: ad, now: 1 });
    const b = buildSetup(index, input, { staticData, traits: ad, now: 2 });
    expect({ ...a, meta: { ...a?.meta, generatedAt: '' } }).toEqual({ ...b, meta: { ...b?.meta, generatedAt: '' } });
    expect(a?.meta.generatedAt).not.toBe(b?.meta.generatedAt);
    expect(buildSetup(index, input, { staticData, traits: ad })?.meta.generatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  });

  it.each([Number.NaN, new Date('not a date'), 8.64e15 + 1])('stamps the epoch for the invalid time %s instead of throwing', (bad) => {
    expect(buildSetup(index, input, { staticData, traits: ad, now: bad })?.meta.generatedAt).toBe('1970-01-01T00:00:00.000Z');
  });

  it('builds the item rules once per item map', () => {
    const rules = itemRulesFor(staticData.items);
    buildSetup(index, input, { staticData, traits: ad });
    expect(itemRulesFor(staticData.items)).toBe(rules);
    expect(itemRulesFor({ ...staticData.items })).not.toBe(rules);
  });

  it('is null without setup rows for the champion and role', () => {
    expect(buildSetup(index, { ...input, role: 'top' }, { staticData, traits: ad })).toBeNull();
    expect(buildSetup(index, { ...input, championId: 2 }, { staticData, traits: ad })).toBeNull();
  });
});
