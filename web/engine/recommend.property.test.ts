import { describe, expect, it } from 'vitest';
import { recommendDraft } from './recommend';
import { buildStatsIndex } from './stats-index';
import { buildTraits } from './traits';
import type { DraftRecommendation } from './types';
import { generateBundle, seededRng, staticFixtures } from '../test-support/bundle-generator';
import { bundleChampions, randomDraft, randomOptions } from '../test-support/draft-generator';

/** Paths of every NaN, infinite number or undefined in a plain record. */
function badValues(value: unknown, path = '$', out: string[] = []): string[] {
  if (value === undefined) out.push(path);
  else if (typeof value === 'number' && !Number.isFinite(value)) out.push(path);
  else if (Array.isArray(value)) value.forEach((v, i) => badValues(v, `${path}[${i}]`, out));
  else if (value !== null && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) badValues(v, `${path}.${k}`, out);
  }
  return out;
}

function expectRanked(list: { score: number; championId: number }[]): void {
  expect(list.length).toBeLessThanOrEqual(5);
  for (let i = 1; i < list.length; i++) {
    const a = list[i - 1]!;
    const b = list[i]!;
    expect(a.score > b.score || (a.score === b.score && a.championId < b.championId)).toBe(true);
  }
}

describe('recommendDraft over random drafts', () => {
  const bundle = generateBundle('medium', 21);
  const index = buildStatsIndex(bundle);
  const traits = buildTraits(staticFixtures().champions);
  const champions = bundleChampions(bundle);

  it('keeps every list short, ranked, explained in at most three reasons and free of NaN', () => {
    const rng = seededRng(99);
    let withLists = 0;
    for (let i = 0; i < 300; i++) {
      const draft = randomDraft(rng, champions);
      const options = randomOptions(rng, champions, traits);
      const rec: DraftRecommendation = recommendDraft(draft, index, options);

      expect(badValues(rec)).toEqual([]);
      const { pool, counters, safe } = rec.lists;
      // Counters rank by lane plus enemies but show the full score.
      expectRanked(counters.map((c) => ({ score: c.breakdown.lane + c.breakdown.enemies, championId: c.championId })));
      for (const list of [pool, counters, safe, rec.bans]) {
        if (list !== counters) expectRanked(list);
        for (const entry of list) expect(entry.reasons.length).toBeLessThanOrEqual(3);
      }
      for (const s of [...pool, ...counters, ...safe]) expect(s.role).toBe(rec.meta.role);
      if (rec.meta.role === null) expect(pool.length + counters.length + safe.length).toBe(0);
      else withLists += safe.length > 0 ? 1 : 0;
      if (rec.laneOpponent === null) expect(counters).toEqual([]);

      const taken = new Set<number>([...draft.bans.ally, ...draft.bans.enemy]);
      for (const a of draft.allies) {
        if (a.championId !== null) taken.add(a.championId);
        if (a.hoverChampionId !== null) taken.add(a.hoverChampionId);
      }
      for (const e of draft.enemies) if (e.championId !== null) taken.add(e.championId);
      for (const s of [...pool, ...counters, ...safe, ...rec.bans]) expect(taken.has(s.championId)).toBe(false);
      if (options.available) {
        for (const s of [...pool, ...counters, ...safe]) expect(options.available.has(s.championId)).toBe(true);
      }
      const own = draft.localPlayer.championId ?? draft.localPlayer.hoverChampionId;
      if (own !== null) expect(rec.bans.map((b) => b.championId)).not.toContain(own);
    }
    // The random drafts do reach the lists.
    expect(withLists).toBeGreaterThan(100);
  });

  it('gives the same answer for the same inputs', () => {
    const draft = randomDraft(seededRng(5), champions);
    const options = randomOptions(seededRng(6), champions, traits);
    expect(recommendDraft(draft, index, options)).toEqual(recommendDraft(draft, index, options));
  });
});
