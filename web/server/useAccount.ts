// Stand-in for the account capability (session token, linking, profile, account
// operations). It never signs in: the state stays "anonymous", linking reports
// that the client is needed, and only the memory settings work, since the
// draft board and the bundle already read them.
import { useCallback, useMemo, useState } from 'react';
import type { LocalIdentity, Me, Profile, Settings } from './records';

export type AccountState =
  | { readonly status: 'loading' }
  | { readonly status: 'anonymous' }
  | { readonly status: 'offline' }
  | { readonly status: 'signedIn'; readonly token: string; readonly me: Me; readonly profile: Profile | null };

export interface AccountHolder {
  readonly state: AccountState;
  readonly settings: Settings;
  readonly readIdentity: () => Promise<LocalIdentity | 'needsClient'>;
  readonly link: (identity: LocalIdentity, platform: string) => Promise<string | null>;
  readonly updateSettings: (partial: Partial<Settings>) => Promise<void>;
  readonly activate: (puuid: string) => Promise<void>;
  readonly unlink: (puuid: string) => Promise<void>;
  readonly refresh: (puuid: string) => Promise<void>;
  readonly logout: () => Promise<void>;
  readonly exportData: () => Promise<string | null>;
  readonly deleteAccount: () => Promise<void>;
}

const FLASH_KEY_STORAGE = 'larkspiral.flashKey';

function storedFlashKey(): 'D' | 'F' {
  try {
    return globalThis.localStorage?.getItem(FLASH_KEY_STORAGE) === 'F' ? 'F' : 'D';
  } catch {
    return 'D';
  }
}

const ANONYMOUS: AccountState = { status: 'anonymous' };
const nothing = async () => {};

export function useAccount(_gameflowPhase: string | null): AccountHolder {
  const [settings, setSettings] = useState<Settings>(() => ({
    tier: 'emerald_plus',
    metaVsPool: 0.5,
    flashKey: storedFlashKey(),
  }));

  const updateSettings = useCallback(async (partial: Partial<Settings>) => {
    if (partial.flashKey) {
      try {
        globalThis.localStorage?.setItem(FLASH_KEY_STORAGE, partial.flashKey);
      } catch {
        // The key then lasts for this session only.
      }
    }
    setSettings((current) => ({ ...current, ...partial }));
  }, []);

  return useMemo<AccountHolder>(
    () => ({
      state: ANONYMOUS,
      settings,
      readIdentity: async () => 'needsClient',
      link: async () => 'INTERNAL',
      updateSettings,
      activate: nothing,
      unlink: nothing,
      refresh: nothing,
      logout: nothing,
      exportData: async () => null,
      deleteAccount: nothing,
    }),
    [settings, updateSettings],
  );
}
