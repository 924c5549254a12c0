// The browser tests' common scene: Chromium with the fake product server (publishing a statistics
// bundle for every champion, so any hovered or locked one has setups for its role) and the fake
// static-data service, started before a file's tests and closed after them; Ahri in mid against
// Zed, Darius, Lee Sin, Jinx and Thresh; and the loading report of that game.
import { afterAll, beforeAll } from 'vitest';
import type { LoadingReport } from '../server/records';
import { launchChromium, type TestBrowser } from './browser';
import { generateBundle } from './bundle-generator';
import { addBundleRoutes } from './fake-bundle-routes';
import { startFakeProductServer, type FakeProductServer } from './fake-product-server';
import { startFakeStaticData, type FakeStaticData } from './fake-static-data';
import { champSelectSnapshot } from './lcu-events';

export interface BrowserScene {
  chromium: TestBrowser;
  productServer: FakeProductServer;
  staticData: FakeStaticData;
}

/** Registers the scene's start and close around the calling file's tests; filled once they start. */
export function useBrowserScene(): BrowserScene {
  const scene = {} as BrowserScene;
  beforeAll(async () => {
    [scene.chromium, scene.productServer, scene.staticData] = await Promise.all([launchChromium(), startFakeProductServer(), startFakeStaticData()]);
    addBundleRoutes(scene.productServer).publish('*', '*', generateBundle({ setupsPerRole: 16, pairPartners: 6 }, 3));
  });
  afterAll(async () => {
    await Promise.all([scene.chromium?.close(), scene.productServer?.close(), scene.staticData?.close()]);
  });
  return scene;
}

/** Ahri in mid, hovered or locked, against Zed (mid), Darius, Lee Sin, Jinx and Thresh. */
export function ahriAgainstZedSnapshot(locked: boolean) {
  const base = champSelectSnapshot({ locked });
  const enemies = [238, 122, 64, 222, 412];
  return { ...base, theirTeam: base.theirTeam.map((m, i) => ({ ...m, championId: enemies[i] ?? 0 })) };
}

export const AHRI_LOADING_REPORT: LoadingReport = {
  gameId: 7001,
  queueId: 420,
  self: { championId: 103, role: 'middle' },
  plan: [
    { code: 'PLAN_LANE_BEHIND', params: { opponent: 238, delta: -0.031, games: 2400 } },
    { code: 'PLAN_ENEMY_DAMAGE', params: { kind: 'physical', share: 0.68 } },
  ],
  players: [
    { team: 'ally', championId: 86, riotId: 'Shield#EUW', isSelf: false, rank: { tier: 'GOLD', division: 'I', lp: 50, wins: 40, losses: 35, hotStreak: false }, mastery: { level: 7, points: 251234, lastPlayTime: '2026-12-01T10:00:00Z', isMain: true } },
    { team: 'ally', championId: 103, riotId: 'Lark#EUW', isSelf: true, rank: { tier: 'PLATINUM', division: 'IV', lp: 12, wins: 30, losses: 25, hotStreak: true }, mastery: { level: 6, points: 48000, lastPlayTime: '2026-12-01T10:00:00Z', isMain: false } },
    { team: 'enemy', championId: 238, riotId: null, isSelf: false, rank: null, mastery: null },
    { team: 'enemy', championId: 122, riotId: 'Axe#EUW', isSelf: false, rank: { tier: 'MASTER', division: 'I', lp: 120, wins: 101, losses: 90, hotStreak: false }, mastery: null },
  ],
};
