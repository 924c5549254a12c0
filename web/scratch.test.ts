import { it } from 'vitest';
import { generateBundle } from './test-support/bundle-generator';
import { buildStatsIndex } from './engine/stats-index';
it('x', () => {
  let t = performance.now();
  const b = generateBundle('full', 1);
  console.log('gen', performance.now() - t, b.championRoles.length, b.matchups.length, b.setups.length);
  t = performance.now();
  const idx = buildStatsIndex(b);
  console.log('build', performance.now() - t);
  const conf: Record<string, number> = {};
  for (const r of ['top','jungle','middle','bottom','utility'] as const) {
    const c = idx.candidates(r); 
    for (const id of c) { const s = idx.championRole(id, r); conf[s!.confidence + s!.tierUsed] = (conf[s!.confidence + s!.tierUsed] ?? 0) + 1; }
    console.log(r, c.length);
  }
  console.log(conf);
  console.log(JSON.stringify(b).length);
});
