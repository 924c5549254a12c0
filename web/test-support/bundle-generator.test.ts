import { describe, expect, it } from 'vitest';
import { championIds, generateBundle } from './bundle-generator';

describe('generateBundle', () => {
  it('is deterministic per seed and uses only real champion ids', () => {
    const a = generateBundle('tiny', 3);
    expect(generateBundle('tiny', 3)).toEqual(a);
    expect(generateBundle('tiny', 4)).not.toEqual(a);
    const ids = new Set(championIds());
    expect(ids.size).toBe(156);
    for (const row of a.championRoles) expect(ids.has(row.champion_id)).toBe(true);
    for (const row of a.matchups) expect(ids.has(row.champ_a) && ids.has(row.champ_b)).toBe(true);
  });

  it('gives every chain bucket a match count and files rows only in chain buckets', () => {
    const bundle = generateBundle('small', 9);
    const chain = new Set(bundle.meta.fallbackChain);
    expect(chain.size).toBe(4);
    for (const b of chain) expect(bundle.meta.matchesByBucket[b]).toBeGreaterThan(0);
    for (const row of [...bundle.championRoles, ...bundle.matchups, ...bundle.setups]) {
      expect(chain.has(row.tier_bucket)).toBe(true);
    }
    expect(new Set(bundle.matchups.map((m) => m.kind))).toEqual(new Set(['lane', 'cross', 'synergy']));
  });
});
