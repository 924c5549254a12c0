import { describe, expect, it } from 'vitest';
import { inferEnemyRoles, mainRole, rolePermutations } from './enemy-roles';
import { ROLES } from './roles';
import { buildStatsIndex } from './stats-index';
import { makeBundle, roleRow } from '../test-support/bundle-rows';
import { generateBundle } from '../test-support/bundle-generator';

const lastBucket = { tier_bucket: 'all' as const };

describe('rolePermutations', () => {
  it('counts and orders the selections', () => {
    expect([0, 1, 2, 3, 4, 5].map((k) => rolePermutations(ROLES, k).length)).toEqual([1, 5, 20, 60, 120, 120]);
    expect(rolePermutations(ROLES, 5)[0]).toEqual(['top', 'jungle', 'middle', 'bottom', 'utility']);
    expect(rolePermutations(['a', 'b', 'c'], 2)).toEqual([['a', 'b'], ['a', 'c'], ['b', 'a'], ['b', 'c'], ['c', 'a'], ['c', 'b']]);
  });
});

describe('inferEnemyRoles', () => {
  const index = buildStatsIndex(
    makeBundle({
      championRoles: [
        roleRow(1, 'jungle', 80, lastBucket),
        roleRow(1, 'top', 20, lastBucket),
        roleRow(2, 'middle', 500, lastBucket),
        roleRow(3, 'middle', 300, lastBucket),
        roleRow(4, 'jungle', 10, lastBucket),
        roleRow(4, 'top', 10, lastBucket),
      ],
    }),
  );

  it('gives one enemy its role shares and main role', () => {
    const { assignment, marginals } = inferEnemyRoles([1], index);
    expect(marginals.get(1)).toEqual(index.roleDistribution(1));
    expect(assignment).toEqual([{ championId: 1, role: 'jungle', probability: marginals.get(1)?.jungle }]);
  });

  it('counts a repeated id once, ignores a sixth and is empty without ids', () => {
    expect(inferEnemyRoles([1, 1, 2], index).assignment.map((e) => e.championId)).toEqual([1, 2]);
    expect(inferEnemyRoles([5, 6, 7, 8, 9, 10], index).assignment.map((e) => e.championId)).toEqual([5, 6, 7, 8, 9]);
    const none = inferEnemyRoles([], index);
    expect(none.assignment).toEqual([]);
    expect(none.marginals.size).toBe(0);
  });

  it('spreads five unknown enemies evenly in role order', () => {
    const { assignment, marginals } = inferEnemyRoles([51, 52, 53, 54, 55], index);
    expect(assignment.map((e) => e.role)).toEqual([...ROLES]);
    for (const m of marginals.values()) for (const r of ROLES) expect(m[r]).toBeCloseTo(0.2, 12);
  });

  it('lets the earliest of equal selections win for two pure mid laners', () => {
    const { assignment, marginals } = inferEnemyRoles([2, 3], index);
    expect(assignment.map((e) => e.role)).toEqual(['top', 'middle']);
    expect(assignment[0]?.probability).toBeCloseTo(0.127, 3);
    expect(assignment[1]?.probability).toBeCloseTo(0.493, 3);
    expect(marginals.get(2)?.middle).toBeCloseTo(0.493, 3);
    expect(marginals.get(3)?.jungle).toBeCloseTo(0.127, 3);
  });

  it('keeps marginals consistent on generated drafts', () => {
    const big = buildStatsIndex(generateBundle('small', 5));
    const ids = big.candidates('middle').concat(big.candidates('top'));
    for (let n = 1; n <= 5; n++) {
      const { marginals } = inferEnemyRoles(ids.slice(n, n * 3).filter((_, i) => i % 2 === 0).slice(0, n), big);
      for (const m of marginals.values()) expect(ROLES.reduce((s, r) => s + m[r], 0)).toBeCloseTo(1, 12);
      for (const r of ROLES) expect([...marginals.values()].reduce((s, m) => s + m[r], 0)).toBeLessThanOrEqual(1 + 1e-12);
    }
  });
});

describe('mainRole', () => {
  it('takes the largest share, the earlier role on ties, top without rows', () => {
    const index = buildStatsIndex(
      makeBundle({ championRoles: [roleRow(4, 'jungle', 10, lastBucket), roleRow(4, 'top', 10, lastBucket), roleRow(2, 'utility', 9, lastBucket)] }),
    );
    expect(mainRole(4, index)).toBe('top');
    expect(mainRole(2, index)).toBe('utility');
    expect(mainRole(77, index)).toBe('top');
  });
});
