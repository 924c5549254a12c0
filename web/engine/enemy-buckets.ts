import { BUCKET_SOURCE_TESTS, BUCKET_THRESHOLDS } from './setup-constants';
import type { ChampionTraits, TraitsMap } from './types';

/** The enemy team's profile, in this order. */
export const ENEMY_BUCKETS = ['mucho_ap', 'mucho_ad', 'tanques', 'mucho_cc'] as const;
export type EnemyBucket = (typeof ENEMY_BUCKETS)[number];


function enemiesWithTraits(enemyIds: readonly number[], traits: TraitsMap): ChampionTraits[] {
  const found: ChampionTraits[] = [];
  for (const id of enemyIds) {
    const t = traits.get(id);
    if (t !== undefined) found.push(t);
  }
  return found;
}

/** The active buckets; fewer than three enemies with traits say nothing. */
export function detectEnemyBuckets(enemyIds: readonly number[], traits: TraitsMap): EnemyBucket[] {
  const known = enemiesWithTraits(enemyIds, traits);
  const n = known.length;
  if (n < 3) return [];
  let magic = 0;
  let physical = 0;
  let frontline = 0;
  let cc = 0;
  for (const t of known) {
    magic += t.damage.magic;
    physical += t.damage.physical;
    frontline += t.frontline;
    cc += t.cc;
  }
  const buckets: EnemyBucket[] = [];
  if (magic / n >= BUCKET_THRESHOLDS.averageMagicShare) buckets.push('mucho_ap');
  if (physical / n >= BUCKET_THRESHOLDS.averagePhysicalShare) buckets.push('mucho_ad');
  if (frontline >= BUCKET_THRESHOLDS.frontlineSum) buckets.push('tanques');
  if (cc >= BUCKET_THRESHOLDS.ccSum) buckets.push('mucho_cc');
  return buckets;
}

function isSource(bucket: EnemyBucket, t: ChampionTraits): boolean {
  switch (bucket) {
    case 'mucho_ap':
      return t.damage.magic >= BUCKET_SOURCE_TESTS.magicShare;
    case 'mucho_ad':
      return t.damage.physical >= BUCKET_SOURCE_TESTS.physicalShare;
    case 'tanques':
      return t.frontline >= BUCKET_SOURCE_TESTS.frontline;
    case 'mucho_cc':
      return t.cc >= BUCKET_SOURCE_TESTS.cc;
  }
}

/** The enemies that feed a bucket, in enemy order. */
export function bucketSources(bucket: EnemyBucket, enemyIds: readonly number[], traits: TraitsMap): number[] {
  return enemyIds.filter((id) => {
    const t = traits.get(id);
    return t !== undefined && isSource(bucket, t);
  });
}
