import { gzipSync } from 'node:zlib';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { generateBundle } from '../test-support/bundle-generator';
import { addBundleRoutes, FILE_PREFIX, type BundleShelf } from '../test-support/fake-bundle-routes';
import { gzipBundle, json, startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { memoryBundleCache, type MemoryBundleCache } from '../test-support/memory-bundle-cache';
import type { BundleCacheEntry } from './bundleCache';
import { loadStatsBundle, sameJsonValue, type BundleOutcome, type BundleSources } from './bundleLoader';

const tiny = [generateBundle('tiny', 1), generateBundle('tiny', 2)] as const;
const patched = (publicPatch: string, seed: 1 | 2 = 1) => {
  const bundle = seed === 1 ? tiny[0] : tiny[1];
  return { ...bundle, meta: { ...bundle.meta, publicPatch } };
};

function cachedEntry(publicPatch: string, version: unknown = 0): BundleCacheEntry {
  const { bytes, sha256 } = gzipBundle(patched(publicPatch));
  return { version, sha256, bytes: new Uint8Array(bytes) };
}

function summary(outcome: BundleOutcome) {
  return outcome.status === 'unavailable' ? 'unavailable' : `${outcome.status} ${outcome.publicPatch}`;
}

let server: FakeProductServer;
let shelf: BundleShelf;
let cache: MemoryBundleCache;
let sources: BundleSources;

beforeEach(async () => {
  server = await startFakeProductServer();
  shelf = addBundleRoutes(server);
  cache = memoryBundleCache();
  sources = { origin: server.origin, fetch: (url) => fetch(url), cache };
});
afterEach(() => server.close());

const load = () => loadStatsBundle('euw1', 'emerald_plus', sources);

describe('loadStatsBundle', () => {
  it('asks for the latest bundle of the key, downloads it, and keeps the gzip bytes under the key', async () => {
    const published = shelf.publish('euw1', 'emerald_plus', patched('25.17'), { version: 7 });
    const outcome = await load();
    expect(summary(outcome)).toBe('ready 25.17');
    const [descriptor] = shelf.descriptorRequests();
    expect(descriptor?.rawQuery).toBe('platform=euw1&tier=emerald_plus');
    expect(descriptor?.headers.authorization).toBeUndefined();
    expect(shelf.fileRequests().map((r) => r.path)).toEqual([published.url]);
    expect(cache.writes).toEqual(['euw1:emerald_plus']);
    const entry = cache.entries.get('euw1:emerald_plus');
    expect(entry?.version).toBe(7);
    expect(entry?.sha256).toBe(published.sha256);
    expect(Buffer.from(entry!.bytes).equals(Buffer.from(published.bytes))).toBe(true);
  });

  it('uses a cached entry of the same version and hash without downloading or hashing it again', async () => {
    // The entry's hash is not its bytes' hash: hashing again would refuse it.
    const entry = { ...cachedEntry('25.16'), version: { build: 7 }, sha256: 'f'.repeat(64) };
    cache.entries.set('euw1:emerald_plus', entry);
    shelf.publish('euw1', 'emerald_plus', patched('25.17'), { version: { build: 7 }, sha256: 'f'.repeat(64) });
    expect(summary(await load())).toBe('ready 25.16');
    expect(shelf.fileRequests()).toEqual([]);
    expect(cache.writes).toEqual([]);
  });

  it.each([
    ['another hash', 7, 'e'.repeat(64)],
    ['the version as text', '7', undefined],
  ])('replaces a cached entry with %s by a download', async (_name, version, sha256) => {
    const published = shelf.publish('euw1', 'emerald_plus', patched('25.17'), { version: 7 });
    cache.entries.set('euw1:emerald_plus', { ...cachedEntry('25.16'), version, sha256: sha256 ?? published.sha256 });
    expect(summary(await load())).toBe('ready 25.17');
    expect(shelf.fileRequests()).toHaveLength(1);
    expect(cache.entries.get('euw1:emerald_plus')?.version).toBe(7);
  });

  describe('when a step fails, falls back to the cached entry, else unavailable, and stores nothing', () => {
    const failures: [string, (s: BundleShelf, srv: FakeProductServer) => void][] = [
      ['the server is unreachable', (_s, srv) => srv.reply('GET', '/v1/bundles/latest', { hangUp: true })],
      ['the descriptor is a 503', (_s, srv) => srv.reply('GET', '/v1/bundles/latest', json(503, {}))],
      ['the descriptor is not JSON', (_s, srv) => srv.reply('GET', '/v1/bundles/latest', { text: 'hello' })],
      ['the file is a 404', (s, srv) => {
        s.publish('euw1', 'emerald_plus', patched('25.17'));
        srv.reply('GET', `${FILE_PREFIX}:name`, json(404, {}));
      }],
      ['the hash is written in upper case', (s) => {
        const { sha256 } = gzipBundle(patched('25.17'));
        s.publish('euw1', 'emerald_plus', patched('25.17'), { sha256: sha256.toUpperCase() });
      }],
      ['the file is not gzip', (s) => s.publish('euw1', 'emerald_plus', null, { bytes: Buffer.from('{}') })],
      ['the file fails the format', (s) => s.publish('euw1', 'emerald_plus', { ...patched('25.17'), setups: null })],
      ['the file path is not a path', (_s, srv) =>
        srv.reply('GET', '/v1/bundles/latest', json(200, { version: 1, sha256: 'a', url: '@127.0.0.1/x' }))],
    ];

    it.each(failures)('%s', async (_name, script) => {
      script(shelf, server);
      expect(summary(await load())).toBe('unavailable');
      cache.entries.set('euw1:emerald_plus', cachedEntry('25.10'));
      expect(summary(await load())).toBe('offline 25.10');
      expect(cache.writes).toEqual([]);
    });
  });

  it('treats a failed cache read as no entry, and ignores a failed write', async () => {
    shelf.publish('euw1', 'emerald_plus', patched('25.17'));
    cache.entries.set('euw1:emerald_plus', cachedEntry('25.10'));
    cache.failReads = true;
    cache.failWrites = true;
    expect(summary(await load())).toBe('ready 25.17');
    server.reply('GET', '/v1/bundles/latest', json(500, {}));
    expect(summary(await load())).toBe('unavailable');
  });

  it('is unavailable, and keeps the entry, when a matching cached entry does not decode', async () => {
    const broken: BundleCacheEntry = { version: 1, sha256: 'a'.repeat(64), bytes: new Uint8Array(gzipSync('{}')) };
    cache.entries.set('euw1:emerald_plus', broken);
    shelf.publish('euw1', 'emerald_plus', patched('25.17'), { version: 1, sha256: 'a'.repeat(64) });
    expect(summary(await load())).toBe('unavailable');
    expect(cache.entries.get('euw1:emerald_plus')).toBe(broken);
    expect(shelf.fileRequests()).toEqual([]);
  });

  it('keeps other keys, and uses them again without a download while their descriptor is unchanged', async () => {
    shelf.publish('kr', 'gold', patched('25.15', 2), { version: 3 });
    shelf.publish('euw1', 'emerald_plus', patched('25.17'), { version: 4 });
    expect(summary(await loadStatsBundle('kr', 'gold', sources))).toBe('ready 25.15');
    expect(summary(await load())).toBe('ready 25.17');
    expect(summary(await loadStatsBundle('kr', 'gold', sources))).toBe('ready 25.15');
    expect([...cache.entries.keys()]).toEqual(['kr:gold', 'euw1:emerald_plus']);
    expect(shelf.fileRequests()).toHaveLength(2);
    expect(shelf.descriptorRequests().map((r) => r.rawQuery)).toEqual([
      'platform=kr&tier=gold',
      'platform=euw1&tier=emerald_plus',
      'platform=kr&tier=gold',
    ]);
  });
});

describe('sameJsonValue', () => {
  it.each<[unknown, unknown, boolean]>([
    [7, 7, true],
    [7, '7', false],
    [null, null, true],
    [null, undefined, false],
    [{ a: [1, { b: 2 }] }, { a: [1, { b: 2 }] }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [[1, 2], { 0: 1, 1: 2 }, false],
    [[1, 2], [2, 1], false],
  ])('%j and %j: %s', (a, b, same) => {
    expect(sameJsonValue(a, b)).toBe(same);
  });
});
