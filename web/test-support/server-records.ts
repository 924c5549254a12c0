// Small, valid product-server records for tests (also for the browser tests, so nothing here
// may depend on build settings).
import type { LinkedAccount, Me, Profile } from '../server/records';

export const TOKEN = 'tok_0123456789abcdefghijklmnopqrstuv';
export const OTHER_TOKEN = 'tok_zyxwvutsrqponmlkjihgfedcba987654';
export const PUUID = 'puuid-aaaaaaaaaaaaaaaaaaaaaaaa';

export function linkedAccount(overrides: Partial<LinkedAccount> = {}): LinkedAccount {
  return {
    puuid: PUUID,
    gameName: 'Lark',
    tagLine: 'EUW',
    platform: 'euw1',
    verifiedBy: 'lcu',
    isActive: true,
    lastSyncedAt: '2026-12-01T10:00:00Z',
    backfill: { status: 'done', matchesFetched: 40 },
    ...overrides,
  };
}

export function meRecord(accounts: LinkedAccount[] = [linkedAccount()], settings: Partial<Me['user']['settings']> = {}): Me {
  return {
    user: {
      id: 'user-1',
      createdAt: '2026-11-01T09:00:00Z',
      publicProfile: false,
      settings: { tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'D', ...settings },
    },
    accounts,
  };
}

export function profileRecord(puuid = PUUID): Profile {
  return {
    account: { puuid, gameName: 'Lark', tagLine: 'EUW', platform: 'euw1', lastSyncedAt: null },
    ranks: [{ queue: 'RANKED_SOLO_5x5', tier: 'GOLD', division: 'II', lp: 40, wins: 30, losses: 25 }],
    roles: { main: 'middle', secondary: 'top', shares: { middle: 0.6, top: 0.4 } },
    pool: [
      {
        championId: 103,
        role: 'middle',
        games: 20,
        wins: 12,
        smoothedWinrate: 0.55,
        comfort: 0.8,
        masteryLevel: 7,
        kda: 3.1,
        csPerMin: 7.2,
        damagePerMin: 650,
        visionPerMin: 0.9,
        rank: 1,
      },
    ],
    recent: { games: 20, wins: 12 },
    lastMatches: [],
    matchesStored: 40,
    backfill: null,
  };
}
