// Draft engine timings on a full-size bundle: index build, and recommendDraft over 200 varied
// drafts (median and 99th percentile per call). Budgets: build < 1 s, median < 2 ms, p99 < 8 ms.

import { bench, describe } from 'vitest';
import { recommendDraft } from './recommend';
import { buildStatsIndex } from './stats-index';
import { buildTraits } from './traits';
import type { Draft, RecommendOptions } from './types';
import { generateBundle, seededRng, staticFixtures } from '../test-support/bundle-generator';
import { bundleChampions, randomDraft, randomOptions } from '../test-support/draft-generator';

const DRAFTS = 200;

const bundle = generateBundle('full', 1);
const traits = buildTraits(staticFixtures().champions);
const champions = bundleChampions(bundle);
const rng = seededRng(2024);
const cases: { draft: Draft; options: RecommendOptions }[] = [];
while (cases.length < DRAFTS) {
  const draft = randomDraft(rng, champions);
  // Most calls in champion select have a role; keep a few without one.
  if (draft.localPlayer.assignedPosition === null && cases.length % 10 !== 0) continue;
  cases.push({ draft, options: randomOptions(rng, champions, traits) });
}

function percentile(sorted: number[], p: number): number {
  const at = Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1);
  return sorted[Math.max(0, at)] as number;
}

function measure(): string {
  const builds: number[] = [];
  let index = buildStatsIndex(bundle);
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    index = buildStatsIndex(bundle);
    builds.push(performance.now() - t0);
  }
  // The first call on a fresh index also fills the index's per-bundle tables.
  const fresh = buildStatsIndex(bundle);
  const first = cases[1] as (typeof cases)[number];
  const tf = performance.now();
  recommendDraft(first.draft, fresh, first.options);
  const firstCall = performance.now() - tf;
  // One warm-up pass, then every draft timed on its own.
  for (const c of cases) recommendDraft(c.draft, index, c.options);
  const calls: number[] = [];
  // Best of the five rounds per draft: the draft's own cost without collector or scheduler pauses.
  const best = cases.map(() => Number.POSITIVE_INFINITY);
  for (let round = 0; round < 5; round++) {
    cases.forEach((c, i) => {
      const t0 = performance.now();
      recommendDraft(c.draft, index, c.options);
      const took = performance.now() - t0;
      calls.push(took);
      best[i] = Math.min(best[i] as number, took);
    });
  }
  best.sort((a, b) => a - b);
  builds.sort((a, b) => a - b);
  calls.sort((a, b) => a - b);
  const rows =
    bundle.championRoles.length + bundle.matchups.length + bundle.setups.length;
  return [
    `bundle: ${champions.length} champions, ${rows} rows (${bundle.championRoles.length} champion-role, ${bundle.matchups.length} matchup, ${bundle.setups.length} setup)`,
    `buildStatsIndex: median ${percentile(builds, 50).toFixed(1)} ms, max ${builds[builds.length - 1]?.toFixed(1)} ms (budget 1000 ms)`,
    `recommendDraft over ${DRAFTS} drafts x 5: median ${percentile(calls, 50).toFixed(3)} ms, p99 ${percentile(calls, 99).toFixed(3)} ms, max ${calls[calls.length - 1]?.toFixed(3)} ms (budgets 2 ms / 8 ms)`,
    `recommendDraft, best of 5 per draft: median ${percentile(best, 50).toFixed(3)} ms, p99 ${percentile(best, 99).toFixed(3)} ms`,
    `recommendDraft, first call on a fresh index: ${firstCall.toFixed(3)} ms`,
  ].join('\n');
}

console.log(`\n[draft engine]\n${measure()}\n`);

describe('draft engine, full-size bundle', () => {
  const index = buildStatsIndex(bundle);
  bench('buildStatsIndex', () => {
    buildStatsIndex(bundle);
  }, { iterations: 5, warmupIterations: 1 });
  let i = 0;
  bench('recommendDraft (one varied draft per call)', () => {
    const c = cases[i++ % cases.length] as (typeof cases)[number];
    recommendDraft(c.draft, index, c.options);
  });
});
