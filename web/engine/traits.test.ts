import { describe, expect, it } from 'vitest';
import { buildTraits, championTraits, compositionFit, teamComposition } from './traits';
import type { ChampionTraits } from './types';

const entry = (tags: string[], attack: number, magic: number, defense = 3, key = '1') => ({
  key,
  tags,
  info: { attack, defense, magic, difficulty: 5 },
});

const traitsOf = (magic: number, frontline = 0, engage = 0, cc = 0): ChampionTraits => ({
  damage: { physical: 1 - magic, magic, true: 0 },
  frontline,
  engage,
  cc,
  reviewed: false,
});

describe('championTraits', () => {
  it.each([
    // tags, attack, magic, defense -> physical, magic, frontline, engage, cc
    [[], 0, 0, 3, 0.5, 0.5, 0, 0, 0],
    [['Tank'], 4, 6, 8, 1 - 6 / 10, 6 / 10, 3, 2, 2],
    [['Tank', 'Fighter'], 5, 5, 5, 0.5, 0.5, 3, 3, 2],
    [['Tank', 'Support', 'Mage'], 2, 8, 4, 1 - 8 / 10, 8 / 10, 3, 2, 3],
    [['Fighter'], 8, 2, 7, 1 - 2 / 10, 2 / 10, 2, 1, 0],
    [['Assassin', 'Fighter'], 9, 1, 2, 1 - 1 / 10, 1 / 10, 1, 2, 0],
    [['Marksman', 'tank'], 9, 0, 9, 1, 0, 1, 0, 0],
  ])('%j attack %d magic %d defense %d', (tags, attack, magic, defense, physical, m, frontline, engage, cc) => {
    expect(championTraits(entry(tags, attack, magic, defense))).toEqual({
      damage: { physical, magic: m, true: 0 },
      frontline,
      engage,
      cc,
      reviewed: false,
    });
  });

  it('keys the map by the numeric id, a later entry replacing an earlier one', () => {
    const map = buildTraits([entry(['Tank'], 1, 1, 1, '266'), entry(['Mage'], 1, 9, 1, '103'), entry(['Mage'], 0, 9, 1, '266')]);
    expect([...map.keys()]).toEqual([266, 103]);
    expect(map.get(266)?.damage.magic).toBe(1);
  });
});

describe('teamComposition', () => {
  const traits = new Map<number, ChampionTraits>([
    [1, traitsOf(0)],
    [2, traitsOf(0)],
    [3, traitsOf(0.75, 0, 1, 1)],
    [4, traitsOf(0.5, 2, 0, 2)],
  ]);

  it('averages damage and sums the rest over champions with traits', () => {
    const c = teamComposition([1, 4, 99, 4], traits);
    expect(c.damage).toEqual({ physical: (1 + 0.5 + 0.5) / 3, magic: (0 + 0.5 + 0.5) / 3, true: 0 });
    expect([c.frontline, c.engage, c.cc]).toEqual([4, 0, 4]);
    expect(c.alerts).toEqual(['NO_ENGAGE']);
  });

  it.each([
    [[1, 2], []],
    [[1, 2, 99, 98, 97], []],
    [[1, 2, 1], ['MOSTLY_PHYSICAL', 'NO_FRONTLINE', 'NO_ENGAGE']],
    [[3, 3, 3], ['NO_FRONTLINE']],
    [[], []],
  ])('%j raises %j', (ids, alerts) => {
    expect(teamComposition(ids, traits).alerts).toEqual(alerts);
  });

  it('gives zeros for an empty team', () => {
    expect(teamComposition([], traits)).toEqual({ damage: { physical: 0, magic: 0, true: 0 }, frontline: 0, engage: 0, cc: 0, alerts: [] });
  });

  it('is not fooled into MOSTLY_PHYSICAL at exactly 0.75', () => {
    const t = new Map([[1, traitsOf(0.25, 1, 1)], [2, traitsOf(0.25, 1, 1)], [3, traitsOf(0.25, 1, 1)]]);
    expect(teamComposition([1, 2, 3], t).alerts).toEqual([]);
  });
});

describe('compositionFit', () => {
  it.each([
    ['no candidate traits', undefined, [traitsOf(0), traitsOf(0)], 0, null],
    ['one ally with traits', traitsOf(0.8, 2, 2), [traitsOf(0)], 0, null],
    ['magic, frontline and engage gaps', traitsOf(0.8, 2, 2), [traitsOf(0.2), traitsOf(0.2)], 0.02 + 0.015 + 0.01, 'FILLS_GAP_MAGIC'],
    ['piles on physical', traitsOf(0.25), [traitsOf(0.2, 1, 1), traitsOf(0.2, 1, 1)], -0.01, null],
    ['physical gap', traitsOf(0.3), [traitsOf(0.9, 1, 1), traitsOf(0.8, 1, 1)], 0.02, 'FILLS_GAP_PHYSICAL'],
    ['piles on magic', traitsOf(0.7), [traitsOf(0.9, 1, 1), traitsOf(0.8, 1, 1)], -0.01, null],
    ['frontline only', traitsOf(0.5, 2, 1), [traitsOf(0.5, 0, 1), traitsOf(0.5, 0, 1)], 0.015, 'FILLS_GAP_FRONTLINE'],
    ['engage only', traitsOf(0.5, 1, 3), [traitsOf(0.5, 1, 0), traitsOf(0.5, 1, 0)], 0.01, 'FILLS_GAP_ENGAGE'],
  ] as const)('%s', (_, candidate, allies, score, gap) => {
    expect(compositionFit(candidate, [...allies])).toEqual({ score, gap });
  });
});
