// The one holder of the account: start-up from the stored token, linking, the account
// operations, the two reload timers, sign-out, export and deletion, and the player's settings
// (the server's while signed in, in memory otherwise).
import { useEffect, useMemo, useRef, useState } from 'react';
import { z } from 'zod';
import { isInsideHost } from '../host/bridge';
import { lcuLocalIdentity, saveExport } from '../host/commands';
import { api, ApiError, failureCode } from './api';
import { readFlashKey, writeFlashKey } from './localSettings';
import {
  activeAccount,
  DEFAULT_META_VS_POOL,
  DEFAULT_TIER,
  type LinkedAccount,
  type LocalIdentity,
  type Me,
  type Profile,
  type Settings,
  type SettingsChange,
} from './records';
import { sessionStore } from './sessionStore';

export type AccountState =
  | { readonly status: 'loading' }
  | { readonly status: 'anonymous' }
  | { readonly status: 'offline' }
  | { readonly status: 'signedIn'; readonly token: string; readonly me: Me; readonly profile: Profile | null };

type SignedIn = Extract<AccountState, { status: 'signedIn' }>;

export interface AccountHolder {
  readonly state: AccountState;
  readonly settings: Settings;
  readonly readIdentity: () => Promise<LocalIdentity | 'needsClient'>;
  /** Null once linked and signed in; otherwise the failure's code. */
  readonly link: (identity: LocalIdentity, platform: string) => Promise<string | null>;
  readonly updateSettings: (partial: SettingsChange) => Promise<void>;
  readonly activate: (puuid: string) => Promise<void>;
  readonly unlink: (puuid: string) => Promise<void>;
  readonly refresh: (puuid: string) => Promise<void>;
  readonly logout: () => Promise<void>;
  /** The saved file's path (inside the host) or download name; null when not signed in. */
  readonly exportData: () => Promise<string | null>;
  readonly deleteAccount: () => Promise<void>;
}

export const BACKFILL_RELOAD_MS = 10_000;
export const END_OF_GAME_REFRESH_MS = 60_000;

const LOADING: AccountState = { status: 'loading' };
const ANONYMOUS: AccountState = { status: 'anonymous' };
const OFFLINE: AccountState = { status: 'offline' };

const localIdentitySchema = z.object({ puuid: z.string(), gameName: z.string(), tagLine: z.string() });
const savedExportSchema = z.string();

/** The server is still importing the account's past matches. */
export function isSynchronising(account: LinkedAccount | null): boolean {
  const status = account?.backfill?.status;
  return status === 'pending' || status === 'running';
}

function memorySettingsAtStart(): Settings {
  return { tier: DEFAULT_TIER, metaVsPool: DEFAULT_META_VS_POOL, flashKey: readFlashKey() };
}

function withoutAbsentKeys(partial: SettingsChange): SettingsChange {
  return Object.fromEntries(Object.entries(partial).filter(([, value]) => value !== undefined));
}

interface EndOfGameRefresh {
  readonly token: string;
  readonly puuid: string;
  readonly session: number;
}

/**
 * The account rules over a published state. Each step reads the state when it starts and sets it
 * when it ends, so overlapping steps end in the state of the last one. A step started in an
 * earlier session (before a sign-out or a new link) no longer sets anything: a late answer must
 * not bring back a session the player has left.
 */
function createAccountLogic(publish: (state: AccountState) => void, mergeMemory: (partial: SettingsChange) => void) {
  let current: AccountState = LOADING;
  let session = 0;
  let started = false;
  // Settings changes in the order they were made, and the latest whose answer has been applied:
  // an answer that arrives after a later change's answer would show a value the server no longer holds.
  let settingsChanges = 0;
  let settingsApplied = 0;

  const set = (from: number, next: AccountState) => {
    if (from !== session) return;
    current = next;
    publish(next);
  };

  const signedInLoad = async (token: string, known?: Me): Promise<SignedIn> => {
    const me = known ?? (await api.me(token));
    const active = activeAccount(me);
    let profile: Profile | null = null;
    if (active) {
      try {
        profile = await api.profile(token, active.puuid);
      } catch {
        profile = null;
      }
    }
    return { status: 'signedIn', token, me, profile };
  };

  /**
   * Leaves the session before anything is awaited: an operation or a reload that starts while the
   * token is being deleted then finds no session, so nothing can bring the old one back.
   */
  const leaveSession = () => {
    set(++session, ANONYMOUS);
  };

  const localSignOut = async () => {
    leaveSession();
    await sessionStore.clear();
  };

  /** A 401 signs out and no answer means offline; true when the failure was handled so. */
  const errorRule = async (from: number, error: unknown): Promise<boolean> => {
    if (!(error instanceof ApiError)) return false;
    if (error.status === 401) {
      if (from === session) await localSignOut();
      return true;
    }
    if (error.code === 'OFFLINE') {
      set(from, OFFLINE);
      return true;
    }
    return false;
  };

  /** `stillCurrent`, when given, is asked right before the answer is applied; false drops it. */
  const accountOperation = async (request: (token: string) => Promise<Me | null>, stillCurrent?: () => boolean) => {
    const state = current;
    if (state.status !== 'signedIn') return;
    const from = session;
    try {
      const me = await request(state.token);
      const next = await signedInLoad(state.token, me ?? undefined);
      if (!stillCurrent || stillCurrent()) set(from, next);
    } catch (error) {
      if (!(await errorRule(from, error))) throw error;
    }
  };

  return {
    async start() {
      if (started) return;
      started = true;
      const from = session;
      const token = await sessionStore.load();
      if (!token) {
        set(from, ANONYMOUS);
        return;
      }
      try {
        set(from, await signedInLoad(token));
      } catch (error) {
        // Any other failure (an error status, an unreadable answer) also leaves the server out of
        // reach for now; the stored token stays for the next start.
        if (!(await errorRule(from, error))) set(from, OFFLINE);
      }
    },

    async backfillReload(token: string) {
      // The timer may fire after the session it was set for has ended.
      if (current.status !== 'signedIn' || current.token !== token) return;
      const from = session;
      try {
        set(from, await signedInLoad(token));
      } catch (error) {
        // Anything but a 401 or no answer is dropped: the next reload tries again.
        await errorRule(from, error);
      }
    },

    /** What a refresh at the end of the game will use, taken now; null when not signed in to an account. */
    endOfGameTarget(): EndOfGameRefresh | null {
      if (current.status !== 'signedIn') return null;
      const active = activeAccount(current.me);
      return active ? { token: current.token, puuid: active.puuid, session } : null;
    },

    async endOfGameRefresh(target: EndOfGameRefresh) {
      // Signed out or linked anew since the game ended: that session's refresh is moot.
      if (target.session !== session) return;
      try {
        await api.refresh(target.token, target.puuid);
        set(target.session, await signedInLoad(target.token));
      } catch {
        // Best effort only; the next reload or start brings the profile up to date.
      }
    },

    async readIdentity(): Promise<LocalIdentity | 'needsClient'> {
      if (!isInsideHost()) return 'needsClient';
      try {
        const answer = localIdentitySchema.nullable().safeParse(await lcuLocalIdentity());
        return answer.success && answer.data ? answer.data : 'needsClient';
      } catch {
        return 'needsClient';
      }
    },

    async link(identity: LocalIdentity, platform: string): Promise<string | null> {
      const state = current;
      try {
        const answer = await api.verify(
          { gameName: identity.gameName, tagLine: identity.tagLine, platform, lcuPuuid: identity.puuid },
          state.status === 'signedIn' ? state.token : null,
        );
        await sessionStore.save(answer.token);
        const next = await signedInLoad(answer.token, answer.me);
        set(++session, next);
        return null;
      } catch (error) {
        return failureCode(error);
      }
    },

    async updateSettings(partial: SettingsChange) {
      if (partial.flashKey !== undefined) writeFlashKey(partial.flashKey);
      if (current.status !== 'signedIn') {
        mergeMemory(withoutAbsentKeys(partial));
        return;
      }
      const change = ++settingsChanges;
      await accountOperation(
        (token) => api.settings(token, partial),
        () => {
          if (change < settingsApplied) return false;
          settingsApplied = change;
          return true;
        },
      );
    },

    activate: (puuid: string) => accountOperation((token) => api.activate(token, puuid)),
    unlink: (puuid: string) => accountOperation((token) => api.unlink(token, puuid)),
    refresh: (puuid: string) =>
      accountOperation(async (token) => {
        await api.refresh(token, puuid).catch(() => null);
        return null;
      }),

    async logout() {
      const state = current;
      leaveSession();
      if (state.status === 'signedIn') await api.logout(state.token).catch(() => null);
      await sessionStore.clear();
    },

    async exportData(): Promise<string | null> {
      const state = current;
      if (state.status !== 'signedIn') return null;
      const text = await api.exportData(state.token);
      return savedExportSchema.parse(await saveExport(text));
    },

    async deleteAccount() {
      const state = current;
      if (state.status !== 'signedIn') return;
      await api.deleteMe(state.token);
      await localSignOut();
    },
  };
}

export function useAccount(gameflowPhase: string | null): AccountHolder {
  const [state, setState] = useState<AccountState>(LOADING);
  const [memorySettings, setMemorySettings] = useState<Settings>(memorySettingsAtStart);
  const [logic] = useState(() =>
    createAccountLogic(setState, (partial) => setMemorySettings((settings) => ({ ...settings, ...partial }))),
  );

  useEffect(() => {
    void logic.start();
  }, [logic]);

  // Every change of state, and every reload that changed nothing, starts the 10 s count again.
  const [reloads, setReloads] = useState(0);
  useEffect(() => {
    if (state.status !== 'signedIn' || !isSynchronising(activeAccount(state.me))) return;
    const timer = setTimeout(() => {
      void logic.backfillReload(state.token).then(() => setReloads((n) => n + 1));
    }, BACKFILL_RELOAD_MS);
    return () => clearTimeout(timer);
  }, [state, reloads, logic]);

  // The phase at creation counts as the previous one, so starting during the end of a game does
  // nothing until the phase has moved once.
  const phaseAtCreation = useRef<string | null | undefined>(gameflowPhase);
  useEffect(() => {
    if (gameflowPhase !== phaseAtCreation.current) phaseAtCreation.current = undefined;
    if (gameflowPhase !== 'EndOfGame' || phaseAtCreation.current !== undefined) return;
    const target = logic.endOfGameTarget();
    if (!target) return;
    const timer = setTimeout(() => void logic.endOfGameRefresh(target), END_OF_GAME_REFRESH_MS);
    return () => clearTimeout(timer);
  }, [gameflowPhase, logic]);

  const settings = state.status === 'signedIn' ? state.me.user.settings : memorySettings;
  return useMemo<AccountHolder>(
    () => ({
      state,
      settings,
      readIdentity: logic.readIdentity,
      link: logic.link,
      updateSettings: logic.updateSettings,
      activate: logic.activate,
      unlink: logic.unlink,
      refresh: logic.refresh,
      logout: logic.logout,
      exportData: logic.exportData,
      deleteAccount: logic.deleteAccount,
    }),
    [state, settings, logic],
  );
}
