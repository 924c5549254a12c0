// Stand-in for the server records capability (validated records of the product
// server's API). Only the shapes the views read are given here.
import type { Locale } from '../i18n/locale';
import type { Role } from '../engine/types';

export { TIER_BUCKETS, type TierBucket } from '../engine/types';
import type { TierBucket } from '../engine/types';

export interface Settings {
  readonly tier: TierBucket;
  readonly metaVsPool: number;
  readonly flashKey: 'D' | 'F';
  readonly locale?: Locale;
}

export interface Backfill {
  readonly status: 'pending' | 'running' | 'done' | 'failed';
  readonly matchesFetched: number;
}

export interface LinkedAccount {
  readonly puuid: string;
  readonly gameName: string;
  readonly tagLine: string;
  readonly platform: string;
  readonly isActive: boolean;
  readonly backfill: Backfill | null;
}

export interface Me {
  readonly user: { readonly settings: Settings };
  readonly accounts: readonly LinkedAccount[];
}

export interface QueueRank {
  readonly queue: string;
  readonly tier: string | null;
  readonly division: string | null;
  readonly lp: number | null;
  readonly wins: number;
  readonly losses: number;
}

export interface PoolEntry {
  readonly championId: number;
  readonly role: Role;
  readonly games: number;
  readonly wins: number;
  readonly comfort: number;
}

export interface MatchSummary {
  readonly matchId: string;
  readonly championId: number;
  readonly win: boolean;
  readonly kills: number;
  readonly deaths: number;
  readonly assists: number;
  readonly gameStart: string;
}

export interface Profile {
  readonly ranks: readonly QueueRank[];
  readonly roles: { readonly main: Role | null; readonly secondary: Role | null };
  readonly pool: readonly PoolEntry[];
  readonly recent: { readonly games: number; readonly wins: number };
  readonly lastMatches: readonly MatchSummary[];
}

/** The first linked account marked active, if any. */
export function activeAccount(me: Me): LinkedAccount | null {
  return me.accounts.find((account) => account.isActive) ?? null;
}

/** A Riot ID as the game writes it: name, "#", tag, nothing trimmed. */
export function formatRiotId(id: { readonly gameName: string; readonly tagLine: string }): string {
  return `${id.gameName}#${id.tagLine}`;
}

export type { LocalIdentity } from '../host/commands';
