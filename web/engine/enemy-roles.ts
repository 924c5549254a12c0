// Which role each enemy champion plays, inferred from the bundle's role shares over every way of
// giving the enemies distinct roles.

import { ROLES, type Role } from './roles';
import type { EnemyRole, EnemyRoleInference, StatsIndex } from './types';

/** Most enemies considered: one per role. */
export const MAX_ENEMIES = ROLES.length;

/** Ordered selections of k distinct items, in lexicographic order of the items' positions. */
export function rolePermutations<T>(items: readonly T[], k: number): T[][] {
  if (k <= 0) return [[]];
  const out: T[][] = [];
  items.forEach((item, i) => {
    const rest = items.filter((_, j) => j !== i);
    for (const tail of rolePermutations(rest, k - 1)) out.push([item, ...tail]);
  });
  return out;
}

// The selections of the five roles never change: compute them once per k.
const ROLE_SELECTIONS: ReadonlyArray<ReadonlyArray<readonly number[]>> = [0, 1, 2, 3, 4, 5].map((k) =>
  rolePermutations([0, 1, 2, 3, 4], k),
);

function zeroRoles(): Record<Role, number> {
  return { top: 0, jungle: 0, middle: 0, bottom: 0, utility: 0 };
}

export function inferEnemyRoles(ids: readonly number[], index: StatsIndex): EnemyRoleInference {
  const kept: number[] = [];
  for (const id of ids) {
    if (!kept.includes(id)) kept.push(id);
    if (kept.length === MAX_ENEMIES) break;
  }
  const marginals = new Map<number, Record<Role, number>>();
  if (kept.length === 0) return { assignment: [], marginals };

  const shares = kept.map((id) => {
    const d = index.roleDistribution(id);
    return ROLES.map((r) => d[r]);
  });
  const sums = kept.map(() => [0, 0, 0, 0, 0]);
  let total = 0;
  let best: readonly number[] | undefined;
  let bestWeight = 0;
  for (const p of ROLE_SELECTIONS[kept.length] ?? []) {
    let weight = 1;
    for (let i = 0; i < p.length; i++) weight *= (shares[i] as number[])[p[i] as number] as number;
    total += weight;
    for (let i = 0; i < p.length; i++) {
      const row = sums[i] as number[];
      const r = p[i] as number;
      row[r] = (row[r] as number) + weight;
    }
    if (best === undefined || weight > bestWeight) {
      best = p;
      bestWeight = weight;
    }
  }

  const assignment: EnemyRole[] = [];
  kept.forEach((id, i) => {
    const m = zeroRoles();
    ROLES.forEach((role, r) => {
      m[role] = total > 0 ? ((sums[i] as number[])[r] as number) / total : 0;
    });
    marginals.set(id, m);
    const role = ROLES[(best as readonly number[])[i] as number] as Role;
    assignment.push({ championId: id, role, probability: m[role] });
  });
  return { assignment, marginals };
}

export function mainRole(championId: number, index: StatsIndex): Role {
  const d = index.roleDistribution(championId);
  let role: Role = 'top';
  for (const r of ROLES) if (d[r] > d[role]) role = r;
  return role;
}
