// Finds the latest bundle of one platform and tier, downloads it when the cached copy is not
// that bundle, checks and decodes it, and falls back to the cached copy when anything fails.
import type { TierBucket } from '../engine';
import type { BundleCache } from './bundleCache';
import { decodeBundle, sha256Hex, type DecodedBundle } from './bundleFormat';

export type BundleOutcome =
  | { readonly status: 'ready'; readonly data: DecodedBundle['data']; readonly publicPatch: string }
  | { readonly status: 'offline'; readonly data: DecodedBundle['data']; readonly publicPatch: string }
  | { readonly status: 'unavailable' };

/** Where bundles come from and where their copies go. */
export interface BundleSources {
  /** The product server's base address, without a trailing "/". */
  readonly origin: string;
  readonly fetch: (url: string) => Promise<Response>;
  readonly cache: BundleCache;
}

export const UNAVAILABLE: BundleOutcome = { status: 'unavailable' };

/** The cache key of a platform and tier, such as euw1:emerald_plus. */
export function bundleKey(platform: string, tier: TierBucket): string {
  return `${platform}:${tier}`;
}

/** The descriptor's three fields as they came; nothing is checked here but the file path. */
interface Descriptor {
  readonly version: unknown;
  readonly sha256: unknown;
  readonly url: unknown;
}

function readDescriptor(body: unknown): Descriptor {
  const record = typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  return { version: record.version, sha256: record.sha256, url: record.url };
}

/** Same JSON type and value, deeply. */
export function sameJsonValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  const rb = b as Record<string, unknown>;
  const ra = a as Record<string, unknown>;
  return ka.every((key) => Object.hasOwn(rb, key) && sameJsonValue(ra[key], rb[key]));
}

async function ok(response: Response): Promise<Response> {
  if (response.status < 200 || response.status > 299) throw new Error(`HTTP ${response.status}`);
  return response;
}

function ready(decoded: DecodedBundle): BundleOutcome {
  return { status: 'ready', data: decoded.data, publicPatch: decoded.publicPatch };
}

/** One load of the bundle of a platform and tier; never fails. */
export async function loadStatsBundle(platform: string, tier: TierBucket, sources: BundleSources): Promise<BundleOutcome> {
  const key = bundleKey(platform, tier);
  const cached = await sources.cache.read(key).catch(() => null);
  let cachedDecodes = true;
  try {
    const query = new URLSearchParams([
      ['platform', platform],
      ['tier', tier],
    ]);
    const answer = await ok(await sources.fetch(`${sources.origin}/v1/bundles/latest?${query.toString()}`));
    const descriptor = readDescriptor(await answer.json());

    if (cached && sameJsonValue(cached.version, descriptor.version) && cached.sha256 === descriptor.sha256) {
      // The copy is the latest bundle: used as it is, not hashed again.
      try {
        return ready(await decodeBundle(cached.bytes));
      } catch (error) {
        cachedDecodes = false;
        throw error;
      }
    }

    // The path is appended to the server's address; anything but a path could name another host.
    if (typeof descriptor.url !== 'string' || !descriptor.url.startsWith('/')) throw new Error('Bundle path invalid');
    const file = await ok(await sources.fetch(`${sources.origin}${descriptor.url}`));
    const bytes = new Uint8Array(await file.arrayBuffer());
    if ((await sha256Hex(bytes)) !== descriptor.sha256) throw new Error('Bundle hash mismatch');
    const decoded = await decodeBundle(bytes);
    await sources.cache
      .store(key, { version: descriptor.version, sha256: descriptor.sha256 as string, bytes })
      .catch(() => undefined);
    return ready(decoded);
  } catch {
    if (!cached || !cachedDecodes) return UNAVAILABLE;
    try {
      const decoded = await decodeBundle(cached.bytes);
      return { status: 'offline', data: decoded.data, publicPatch: decoded.publicPatch };
    } catch {
      return UNAVAILABLE;
    }
  }
}
