// Account holders and server records for view tests: a holder whose operations are
// spies (answers scripted per test), and small valid records to build states from.
import { vi } from 'vitest';
import type { LinkedAccount, Me, Profile, Settings } from '../server/records';
import type { AccountHolder, AccountState } from '../server/useAccount';

export const MEMORY_SETTINGS: Settings = { tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'D' };

export function linkedAccount(overrides: Partial<LinkedAccount> = {}): LinkedAccount {
  return {
    puuid: 'puuid-main-0000000000000000',
    gameName: 'Lark',
    tagLine: 'EUW',
    platform: 'euw1',
    isActive: true,
    backfill: null,
    ...overrides,
  };
}

export function me(accounts: readonly LinkedAccount[] = [linkedAccount()], settings: Settings = MEMORY_SETTINGS): Me {
  return { user: { settings }, accounts };
}

export function profile(overrides: Partial<Profile> = {}): Profile {
  return {
    ranks: [],
    roles: { main: null, secondary: null },
    pool: [],
    recent: { games: 0, wins: 0 },
    lastMatches: [],
    ...overrides,
  };
}

export function signedIn(who: Me = me(), withProfile: Profile | null = profile()): AccountState {
  return { status: 'signedIn', token: 'token-'.padEnd(40, 'x'), me: who, profile: withProfile };
}

/** A holder in `state`: every operation resolves with nothing (or null) until a test scripts it. */
export function fakeAccount(state: AccountState, settings: Settings = MEMORY_SETTINGS) {
  return {
    state,
    settings: state.status === 'signedIn' ? state.me.user.settings : settings,
    readIdentity: vi.fn<AccountHolder['readIdentity']>(async () => 'needsClient'),
    link: vi.fn<AccountHolder['link']>(async () => null),
    updateSettings: vi.fn<AccountHolder['updateSettings']>(async () => {}),
    activate: vi.fn<AccountHolder['activate']>(async () => {}),
    unlink: vi.fn<AccountHolder['unlink']>(async () => {}),
    refresh: vi.fn<AccountHolder['refresh']>(async () => {}),
    logout: vi.fn<AccountHolder['logout']>(async () => {}),
    exportData: vi.fn<AccountHolder['exportData']>(async () => null),
    deleteAccount: vi.fn<AccountHolder['deleteAccount']>(async () => {}),
  } satisfies AccountHolder;
}

export type FakeAccount = ReturnType<typeof fakeAccount>;
