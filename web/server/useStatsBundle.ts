// The statistics bundle of the connected platform and the player's tier, as the views use it.
import { useEffect, useState } from 'react';
import type { TierBucket } from './records';
import { indexedDbBundleCache } from './bundleCache';
import { loadStatsBundle, UNAVAILABLE, type BundleOutcome, type BundleSources } from './bundleLoader';

export type BundleState = { readonly status: 'loading' } | BundleOutcome;

const LOADING: BundleState = { status: 'loading' };

const webViewSources: BundleSources = {
  origin: __LARK_SERVER_ORIGIN__,
  fetch: (url) => globalThis.fetch(url),
  cache: indexedDbBundleCache,
};

/** The bundle state for a platform (null: no client) and tier, from the given sources. */
export function useStatsBundleFrom(platform: string | null, tier: TierBucket, sources: BundleSources): BundleState {
  const [held, setHeld] = useState<BundleState>(LOADING);
  useEffect(() => {
    if (platform === null) return undefined;
    // A load of an earlier key runs on (and still stores its download), but its outcome is dropped.
    let current = true;
    void loadStatsBundle(platform, tier, sources).then((outcome) => {
      if (current) setHeld(outcome);
    });
    return () => {
      current = false;
    };
  }, [platform, tier, sources]);
  return platform === null ? UNAVAILABLE : held;
}

export function useStatsBundle(platform: string | null, tier: TierBucket): BundleState {
  return useStatsBundleFrom(platform, tier, webViewSources);
}
