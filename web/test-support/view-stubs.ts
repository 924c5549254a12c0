// Stand-ins for the holders that the root hands to every screen: an account in a chosen state
// and champion data with a few real names.
import type { ChampionData, ChampionEntry } from '../data/championData';
import type { AccountHolder, AccountState } from '../server/useAccount';
import type { LinkedAccount } from '../server/records';
import { linkedAccount as serverLinkedAccount, meRecord } from './server-records';

const nothing = async () => {};

/** One linked account with the given player id. */
export function linkedAccount(puuid: string, isActive = true): LinkedAccount {
  return serverLinkedAccount({ puuid, isActive });
}

export function signedIn(token: string, accounts: LinkedAccount[] = [linkedAccount('puuid-1')]): AccountState {
  return { status: 'signedIn', token, me: meRecord(accounts), profile: null };
}

export function accountHolder(state: AccountState = { status: 'anonymous' }): AccountHolder {
  return {
    state,
    settings: { tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'D' },
    readIdentity: async () => 'needsClient',
    link: async () => null,
    updateSettings: nothing,
    activate: nothing,
    unlink: nothing,
    refresh: nothing,
    logout: nothing,
    exportData: async () => null,
    deleteAccount: nothing,
  };
}

function champion(key: number, id: string, name: string): [number, ChampionEntry] {
  return [
    key,
    {
      id,
      key: String(key),
      name,
      title: '',
      tags: [],
      info: { attack: 5, defense: 5, magic: 5, difficulty: 5 },
      image: { full: `${id}.png`, sprite: 'champion0.png', group: 'champion' },
    },
  ];
}

export const CHAMPIONS: ChampionData = {
  status: 'ready',
  version: '15.24.1',
  patch: '25.24',
  byId: new Map([champion(103, 'Ahri', 'Ahri'), champion(122, 'Darius', 'Darius'), champion(266, 'Aatrox', 'Aatrox')]),
};
