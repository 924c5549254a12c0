// Stand-in for the server records capability (validated records of the product
// server's API). Only the shapes the shell passes around are given here.
import type { Locale } from '../i18n/locale';

export const TIER_BUCKETS = [
  'iron_bronze', 'silver', 'gold', 'platinum', 'emerald', 'diamond', 'master_plus', 'all', 'emerald_plus', 'diamond_plus',
] as const;
export type TierBucket = (typeof TIER_BUCKETS)[number];

export interface Settings {
  readonly tier: TierBucket;
  readonly metaVsPool: number;
  readonly flashKey: 'D' | 'F';
  readonly locale?: Locale;
}

export interface LinkedAccount {
  readonly puuid: string;
  readonly gameName: string;
  readonly tagLine: string;
  readonly platform: string;
  readonly isActive: boolean;
}

export interface Me {
  readonly user: { readonly settings: Settings };
  readonly accounts: readonly LinkedAccount[];
}

/** The player's profile; its fields come with the server records capability. */
export type Profile = Readonly<Record<string, unknown>>;

export type { LocalIdentity } from '../host/commands';
