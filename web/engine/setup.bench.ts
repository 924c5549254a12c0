// buildSetup on the full-size generated bundle with the real static data.
// Budgets: median under 2 ms and 99th percentile under 8 ms per call; item rules built under 50 ms.
import { afterAll, bench, describe } from 'vitest';
import { generateBundle, staticFixtures } from '../test-support/bundle-generator';
import { buildItemRules } from './item-rules';
import { buildSetup, buildSetupInput, type SetupInput } from './setup';
import { buildStatsIndex } from './stats-index';
import { buildTraits } from './traits';
import type { Draft } from './types';

const fixtures = staticFixtures();
const staticData = { runeTrees: fixtures.runeTrees, items: fixtures.items, spells: fixtures.spells };
const bundle = generateBundle('full', 1);
const index = buildStatsIndex(bundle);
const traits = buildTraits(fixtures.champions);

// One input per champion and role that has setup rows, each against five enemies.
const championIds = [...new Set(bundle.championRoles.map((r) => r.champion_id))];
const inputs: SetupInput[] = [];
const keys = [...new Map(bundle.setups.map((r) => [`${r.champion_id}:${r.team_position}`, r])).values()];
keys.forEach((row, n) => {
  const enemies = championIds.filter((id) => id !== row.champion_id);
  const start = (n * 7) % Math.max(1, enemies.length - 5);
  const draft: Draft = {
    localPlayer: { championId: row.champion_id, assignedPosition: row.team_position, hoverChampionId: null },
    allies: [],
    enemies: enemies.slice(start, start + 5).map((championId) => ({ championId })),
    bans: { ally: [], enemy: [] },
  };
  const input = buildSetupInput(draft, index);
  if (input !== null) inputs.push(input);
});

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)] ?? Number.NaN;
}

function summary(samples: number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  return `median ${percentile(sorted, 50).toFixed(3)} ms, p99 ${percentile(sorted, 99).toFixed(3)} ms, max ${(sorted.at(-1) ?? 0).toFixed(3)} ms over ${sorted.length} runs`;
}

const ruleSamples: number[] = [];
for (let i = 0; i < 20; i++) {
  const t0 = performance.now();
  buildItemRules(staticData.items);
  ruleSamples.push(performance.now() - t0);
}

const setupSamples: number[] = [];
let next = 0;

// Printed at the very end (a hook inside a describe block prints nothing in bench mode).
afterAll(() => {
  process.stdout.write(
    `[setup bench] bundle: ${bundle.setups.length} setup rows, ${inputs.length} champion-role inputs\n` +
      `[setup bench] buildSetup: ${summary(setupSamples)} (budget: median < 2 ms, p99 < 8 ms)\n` +
      `[setup bench] item rules built: first (cold) ${(ruleSamples[0] ?? 0).toFixed(3)} ms; ${summary(ruleSamples)} (budget: < 50 ms)\n`,
  );
});

describe('setup', () => {
  bench(
    'buildSetup, full bundle, real static data',
    () => {
      const input = inputs[next++ % inputs.length] as SetupInput;
      const t0 = performance.now();
      buildSetup(index, input, { staticData, traits });
      setupSamples.push(performance.now() - t0);
    },
    { time: 3000, warmupIterations: 200 },
  );

  bench('buildItemRules, real item data', () => {
    buildItemRules(staticData.items);
  });
});
