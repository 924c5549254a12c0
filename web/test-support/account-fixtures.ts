// Account holders for view tests: a holder in a given state whose operations are spies
// (answers scripted per test), and states built from the small server records.
import { vi } from 'vitest';
import type { LinkedAccount, Me, Profile, Settings } from '../server/records';
import type { AccountHolder, AccountState } from '../server/useAccount';
import { linkedAccount as serverAccount, meRecord, profileRecord } from './server-records';

export const MEMORY_SETTINGS: Settings = { tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'D' };

export function linkedAccount(overrides: Partial<LinkedAccount> = {}): LinkedAccount {
  return serverAccount({ puuid: 'puuid-main-0000000000000000', backfill: null, ...overrides });
}

export function me(accounts: LinkedAccount[] = [linkedAccount()], settings: Settings = MEMORY_SETTINGS): Me {
  return meRecord(accounts, settings);
}

/** A profile with nothing in it unless a test puts it there. */
export function profile(overrides: Partial<Profile> = {}): Profile {
  return {
    ...profileRecord(),
    ranks: [],
    roles: { main: null, secondary: null, shares: {} },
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
