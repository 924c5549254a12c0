import { describe, expect, it } from 'vitest';
import { setupRow } from '../test-support/bundle-rows';
import { buildSkills, isValidSkillMax, isValidSkillStart, skillCap, skillOrder } from './skills';
import type { SetupRow } from './types';

describe('skill values', () => {
  it('caps basic skills at min(5, ceil(level / 2))', () => {
    expect(Array.from({ length: 18 }, (_, i) => skillCap(i + 1))).toEqual([
      1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    ]);
  });

  it.each([
    ['QWE', true, true],
    ['QEW', true, true],
    ['QWQ', false, true],
    ['QWW', false, true],
    ['QQW', false, false],
    ['QWR', false, false],
    ['QQE', false, false],
    ['QW', false, false],
    ['QWEQ', false, false],
    ['qwe', false, false],
    ['', false, false],
  ])('%j: max %s, start %s', (value, max, start) => {
    expect(isValidSkillMax(value)).toBe(max);
    expect(isValidSkillStart(value)).toBe(start);
  });
});

describe('skillOrder', () => {
  it.each([
    ['QWE', 'QWE', 'QWEQQRQWQWRWWEEREE'],
    ['QEQ', 'QWE', 'QEQWQRQWQWRWWEEREE'],
    ['WQE', 'EQW', 'WQEEEREQEQRQQWWRWW'],
  ])('start %s, max %s', (start, max, order) => {
    expect(skillOrder(start, max)).toBe(order);
  });

  it('keeps every valid max and start within the rules', () => {
    const letters = ['Q', 'W', 'E'];
    const triples = letters.flatMap((a) => letters.flatMap((b) => letters.map((c) => a + b + c)));
    const maxes = triples.filter(isValidSkillMax);
    const starts = triples.filter(isValidSkillStart);
    expect(maxes).toHaveLength(6);
    expect(starts).toHaveLength(18);
    for (const max of maxes) {
      for (const start of [...starts, max]) {
        const order = skillOrder(start, max);
        expect(order).toHaveLength(18);
        expect(order.startsWith(start)).toBe(true);
        const points: Record<string, number> = { Q: 0, W: 0, E: 0 };
        [...order].forEach((letter, i) => {
          const level = i + 1;
          expect(letter === 'R').toBe(level === 6 || level === 11 || level === 16);
          if (letter !== 'R') points[letter] = (points[letter] ?? 0) + 1;
          for (const l of letters) expect(points[l]).toBeLessThanOrEqual(skillCap(level));
        });
        expect(points).toEqual({ Q: 5, W: 5, E: 5 });
        // The first max skill cannot be done before level 9.
        expect(order.slice(0, 8).split(max[0] as string).length - 1).toBeLessThan(5);
      }
    }
  });

  it('falls back to the first skill below 5 points, then R, for a short start', () => {
    // Only reachable with a start that no row may hold: the fallback ignores the early caps.
    expect(skillOrder('Q', 'QWE')).toBe('QQQWWRQWQWRWEEEREE');
    expect(skillOrder('QWE', 'QQQ')).toBe('QWEQQRQQWWRWWEEREE');
  });
});

describe('buildSkills', () => {
  const general = (kind: string, value: string, games: number, wr = 0.5): SetupRow =>
    setupRow(1, 'middle', kind, value, games, { smoothed_wr: wr });
  const vs = (value: string, games: number, wr: number): SetupRow =>
    setupRow(1, 'middle', 'skill_start', value, games, {
      smoothed_wr: wr,
      context_kind: 'lane_opponent',
      context_value: '7',
      ci_low: wr - 0.01,
      ci_high: wr + 0.01,
    });
  const build = (rows: SetupRow[], laneOpponentId: number | null = 7) =>
    buildSkills({ rows, championGames: 10000 }, { laneOpponentId });

  const base = [
    general('skill_max', 'QQE', 9000, 0.6), // invalid
    general('skill_max', 'QEW', 6000, 0.52),
    general('skill_start', 'QEQ', 5000, 0.51),
    general('skill_start', 'QQW', 9000, 0.7), // invalid
  ];

  it('builds the standard order with the max row statistics', () => {
    expect(build(base, null)).toEqual({
      standard: {
        order: skillOrder('QEQ', 'QEW'),
        max: 'QEW',
        start: 'QEQ',
        winrate: 0.52,
        games: 6000,
        confidence: 'medium',
        reasons: [{ code: 'SKILL_MAX', params: { order: 'Q > E > W', winrate: 0.52, games: 6000 } }],
      },
      vsOpponent: null,
    });
  });

  it('starts with the max order without a start row, and then has no opponent order', () => {
    const choice = build([base[1] as SetupRow, vs('EQE', 2000, 0.6)]);
    expect(choice?.standard.start).toBe('QEW');
    expect(choice?.standard.order.slice(0, 3)).toBe('QEW');
    expect(choice?.vsOpponent).toBeNull();
  });

  it('gives no skills without a valid max row', () => {
    expect(build([base[0] as SetupRow, base[2] as SetupRow])).toBeNull();
  });

  it('takes an opponent start only when it opens with another skill', () => {
    const choice = build([...base, vs('QWQ', 3000, 0.6), vs('EQE', 2000, 0.55), vs('WQW', 2000, 0.54)]);
    expect(choice?.vsOpponent).toEqual({
      order: skillOrder('EQE', 'QEW'),
      max: 'QEW',
      start: 'EQE',
      winrate: 0.55,
      games: 2000,
      confidence: 'high',
      reasons: [{ code: 'SKILL_FIRST', params: { skill: 'E', opponent: 7 } }],
    });
    expect(build([...base, vs('QWQ', 3000, 0.6)])?.vsOpponent).toBeNull();
  });
});
