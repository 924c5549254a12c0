// Statistics bundles on the fake product server: the descriptor of "/v1/bundles/latest" per
// platform and tier, and the gzip files it names.
//
//   const shelf = addBundleRoutes(server);
//   shelf.publish('euw1', 'emerald_plus', generateBundle('tiny'), { version: 7 });
//   ... shelf.descriptorRequests(), shelf.fileRequests() ...
import { createHash } from 'node:crypto';
import type { TierBucket } from '../engine/types';
import { gzipBundle, json, type FakeProductServer, type FakeRequest } from './fake-product-server';

export const FILE_PREFIX = '/files/bundles/';

export interface PublishedBundle {
  readonly version: unknown;
  /** The hash the descriptor names (normally the file's). */
  readonly sha256: string;
  /** The file's true hash. */
  readonly fileSha256: string;
  readonly url: string;
  readonly bytes: Uint8Array;
}

export interface PublishOptions {
  /** The descriptor's version; 1 when absent. */
  readonly version?: unknown;
  /** A hash for the descriptor other than the file's (a wrong one, or in upper case). */
  readonly sha256?: string;
  /** The file's bytes as served, instead of the gzip of the content. */
  readonly bytes?: Uint8Array;
}

export interface BundleShelf {
  /**
   * Makes this bundle the latest of the platform and tier ("*" for either: the latest of every key
   * without one of its own); content is gzipped as JSON unless bytes are given.
   */
  publish(platform: string, tier: TierBucket | '*', content: unknown, options?: PublishOptions): PublishedBundle;
  descriptorRequests(): FakeRequest[];
  fileRequests(): FakeRequest[];
  /** Takes both routes off the server. */
  remove(): void;
}

export function addBundleRoutes(server: FakeProductServer): BundleShelf {
  const latest = new Map<string, PublishedBundle>();
  const files = new Map<string, Uint8Array>();
  let serial = 0;

  const removeDescriptor = server.route('GET', '/v1/bundles/latest', (request) => {
    const platform = request.query.get('platform') ?? '';
    const tier = request.query.get('tier') ?? '';
    const published =
      latest.get(`${platform}:${tier}`) ?? latest.get(`${platform}:*`) ?? latest.get(`*:${tier}`) ?? latest.get('*:*');
    if (!published) return json(404, { error: { code: 'NOT_FOUND', message: 'no bundle' } });
    return json(200, { version: published.version, sha256: published.sha256, url: published.url, builtAt: 'now' });
  });
  const removeFiles = server.route('GET', `${FILE_PREFIX}:name`, (request) => {
    const bytes = files.get(request.params.name ?? '');
    return bytes ? { status: 200, bytes } : json(404, { error: { code: 'NOT_FOUND', message: 'no file' } });
  });

  return {
    publish(platform, tier, content, options = {}) {
      const packed = gzipBundle(content);
      const bytes = options.bytes ?? packed.bytes;
      const fileSha256 = options.bytes ? sha256Of(bytes) : packed.sha256;
      serial += 1;
      const name = `${platform === '*' ? 'any' : platform}-${tier === '*' ? 'any' : tier}-${serial}.json.gz`;
      files.set(name, bytes);
      const published: PublishedBundle = {
        version: options.version === undefined ? 1 : options.version,
        sha256: options.sha256 ?? fileSha256,
        fileSha256,
        url: `${FILE_PREFIX}${name}`,
        bytes,
      };
      latest.set(`${platform}:${tier}`, published);
      return published;
    },
    descriptorRequests: () => server.requestsTo('GET', '/v1/bundles/latest'),
    fileRequests: () => server.requestsTo('GET', `${FILE_PREFIX}:name`),
    remove() {
      removeDescriptor();
      removeFiles();
    },
  };
}

function sha256Of(bytes: Uint8Array): string {
  return createHash('sha256').update(bytes).digest('hex');
}
