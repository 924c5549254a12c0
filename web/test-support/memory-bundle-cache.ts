// An in-memory bundle cache for tests in Node, where there is no IndexedDB; it can be told to fail.
import type { BundleCache, BundleCacheEntry } from '../server/bundleCache';

export interface MemoryBundleCache extends BundleCache {
  readonly entries: Map<string, BundleCacheEntry>;
  /** Keys in the order they were written. */
  readonly writes: string[];
  failReads: boolean;
  failWrites: boolean;
}

export function memoryBundleCache(initial: Iterable<[string, BundleCacheEntry]> = []): MemoryBundleCache {
  const cache: MemoryBundleCache = {
    entries: new Map(initial),
    writes: [],
    failReads: false,
    failWrites: false,
    async read(key) {
      if (cache.failReads) throw new Error('read failed');
      return cache.entries.get(key) ?? null;
    },
    async store(key, entry) {
      if (cache.failWrites) throw new Error('write failed');
      cache.writes.push(key);
      cache.entries.set(key, { ...entry, bytes: new Uint8Array(entry.bytes) });
    },
  };
  return cache;
}
