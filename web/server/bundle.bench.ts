// Download-to-ready of a full-size bundle (about 190,000 rows, 54 MB of JSON, 9.6 MB gzipped),
// whole and step by step: the whole load should be dominated by decompression and JSON parsing,
// with validation and indexing behind them. The file is served in process (the fake server's
// fetch): the network's share is the player's connection, not this code's. Budget: hashing,
// validation and indexing together below a third of gunzip plus parse.
import { bench, describe } from 'vitest';
import { buildStatsIndex } from '../engine';
import { generateBundle } from '../test-support/bundle-generator';
import { addBundleRoutes } from '../test-support/fake-bundle-routes';
import { startFakeProductServer } from '../test-support/fake-product-server';
import { memoryBundleCache } from '../test-support/memory-bundle-cache';
import { gunzip, sha256Hex, statsBundleSchema } from './bundleFormat';
import { loadStatsBundle, type BundleSources } from './bundleLoader';

const server = await startFakeProductServer();
const published = addBundleRoutes(server).publish('euw1', 'emerald_plus', generateBundle('full', 1));
const bytes = new Uint8Array(published.bytes);
const json = await gunzip(bytes);
const text = new TextDecoder('utf-8', { fatal: true }).decode(json);
const parsed: unknown = JSON.parse(text);
const bundle = statsBundleSchema.parse(parsed);

const options = { iterations: 5, warmupIterations: 1, time: 0 };

describe(`full bundle: ${(bytes.byteLength / 1e6).toFixed(1)} MB gzip, ${(json.byteLength / 1e6).toFixed(1)} MB JSON`, () => {
  bench(
    'download to ready (served in process: hash, gunzip, parse, validate, index, store)',
    async () => {
      const sources: BundleSources = { origin: server.origin, fetch: server.fetch, cache: memoryBundleCache() };
      const outcome = await loadStatsBundle('euw1', 'emerald_plus', sources);
      if (outcome.status !== 'ready') throw new Error(outcome.status);
    },
    options,
  );
  bench(
    'ready from the cached copy (gunzip, parse, validate, index)',
    async () => {
      const cache = memoryBundleCache([['euw1:emerald_plus', { version: 1, sha256: published.sha256, bytes }]]);
      const sources: BundleSources = { origin: server.origin, fetch: server.fetch, cache };
      const outcome = await loadStatsBundle('euw1', 'emerald_plus', sources);
      if (outcome.status !== 'ready') throw new Error(outcome.status);
    },
    options,
  );
  bench('step: sha256', async () => {
    await sha256Hex(bytes);
  }, options);
  bench('step: gunzip (DecompressionStream)', async () => {
    await gunzip(bytes);
  }, options);
  bench('step: UTF-8 decode + JSON.parse', () => {
    JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(json));
  }, options);
  bench('step: validate (zod)', () => {
    statsBundleSchema.parse(parsed);
  }, options);
  bench('step: buildStatsIndex', () => {
    buildStatsIndex(bundle);
  }, options);
});
