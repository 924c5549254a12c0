// The web view's copy of downloaded bundles: the gzip bytes as served, one entry per
// platform and tier, in IndexedDB. Entries are replaced, never deleted.
import { z } from 'zod';

export const BUNDLE_DB_NAME = 'larkspiral';
export const BUNDLE_DB_VERSION = 1;
export const BUNDLE_STORE = 'bundles';

export interface BundleCacheEntry {
  /** The descriptor's version, any JSON value, compared exactly. */
  readonly version: unknown;
  readonly sha256: string;
  /** The file exactly as downloaded. */
  readonly bytes: Uint8Array<ArrayBuffer>;
}

/** Where the bundle loader keeps its copies; IndexedDB in the web view, memory in tests. */
export interface BundleCache {
  read(key: string): Promise<BundleCacheEntry | null>;
  store(key: string, entry: BundleCacheEntry): Promise<void>;
}

// What the database hands back is checked like any outside value: a stranger is no entry.
const storedEntry = z.object({
  version: z.unknown(),
  sha256: z.string(),
  bytes: z.instanceof(Uint8Array),
});

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

/** Opens the bundle database, creating its one store when the database is new. */
export function openBundleCache(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(BUNDLE_DB_NAME, BUNDLE_DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = (event) => {
      if (event.oldVersion === 0) request.result.createObjectStore(BUNDLE_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB open failed'));
  });
}

/** The entry stored under the key, or null; fails when the database cannot be opened or read. */
export async function readCachedBundle(key: string): Promise<BundleCacheEntry | null> {
  const db = await openBundleCache();
  try {
    const stored: unknown = await requestResult(db.transaction(BUNDLE_STORE, 'readonly').objectStore(BUNDLE_STORE).get(key));
    if (stored === undefined) return null;
    const entry = storedEntry.safeParse(stored);
    if (!entry.success) return null;
    return { version: entry.data.version, sha256: entry.data.sha256, bytes: toOwnBuffer(entry.data.bytes) };
  } finally {
    db.close();
  }
}

/** Writes the entry under the key; finishes when the transaction completes. */
export async function storeCachedBundle(key: string, entry: BundleCacheEntry): Promise<void> {
  const db = await openBundleCache();
  try {
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(BUNDLE_STORE, 'readwrite');
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB write failed'));
      transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB write aborted'));
      transaction.objectStore(BUNDLE_STORE).put({ version: entry.version, sha256: entry.sha256, bytes: entry.bytes }, key);
    });
  } finally {
    db.close();
  }
}

function toOwnBuffer(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
}

/** The web view's cache. */
export const indexedDbBundleCache: BundleCache = { read: readCachedBundle, store: storeCachedBundle };
