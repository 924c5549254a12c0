// Stand-in for the statistics bundle capability (download, verification, cache,
// decoding into the statistics index). No bundle is ever available here.
import type { StatsIndex } from '../views/engineLink';
import type { TierBucket } from './records';

export type BundleState =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly data: StatsIndex; readonly publicPatch: string }
  | { readonly status: 'offline'; readonly data: StatsIndex; readonly publicPatch: string }
  | { readonly status: 'unavailable' };

const UNAVAILABLE: BundleState = { status: 'unavailable' };

export function useStatsBundle(_platform: string | null, _tier: TierBucket): BundleState {
  return UNAVAILABLE;
}
