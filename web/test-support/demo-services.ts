// The product server and the static-data service for `make demo` (tools/demo.sh), on fixed
// loopback ports that the demo build's page and policy name: a signed-in account, a statistics
// bundle for every platform and tier, the loading report of the demo's game, and the real static
// data with a labelled tile for every picture (the real pictures are not in the fixtures).
import { createHash } from 'node:crypto';
import type { LoadingReport } from '../server/records';
import { generateBundle } from './bundle-generator';
import { addBundleRoutes } from './fake-bundle-routes';
import { json, startFakeProductServer, type FakeProductServer } from './fake-product-server';
import { readFixture, startFakeStaticData, type FakeStaticData } from './fake-static-data';
import { meRecord, profileRecord } from './server-records';

/** The demo's game as the fake League client plays it: Ahri in mid against Zed. */
export const DEMO_TEAMS = {
  ally: [86, 64, 103, 222, 412],
  enemy: [122, 254, 238, 51, 99],
} as const;

const DEMO_REPORT: LoadingReport = {
  gameId: 123456,
  queueId: 420,
  self: { championId: 103, role: 'middle' },
  plan: [
    { code: 'PLAN_LANE_BEHIND', params: { opponent: 238, delta: -0.031, games: 2400 } },
    { code: 'PLAN_ENEMY_DAMAGE', params: { kind: 'physical', share: 0.68 } },
  ],
  players: [
    ...DEMO_TEAMS.ally.map((championId, i) => ({
      team: 'ally' as const,
      championId,
      riotId: championId === 103 ? 'Lark Tester#EUW' : `Ally ${i + 1}#EUW`,
      isSelf: championId === 103,
      rank: { tier: ['GOLD', 'PLATINUM', 'PLATINUM', 'EMERALD', 'GOLD'][i]!, division: ['I', 'IV', 'II', 'III', 'II'][i]!, lp: 40, wins: 40 + i * 7, losses: 35 + i * 3, hotStreak: i === 2 },
      mastery: { level: 7 - i, points: 251_234 - i * 41_000, lastPlayTime: '2026-12-01T10:00:00Z', isMain: i === 0 || i === 2 },
    })),
    ...DEMO_TEAMS.enemy.map((championId, i) => ({
      team: 'enemy' as const,
      championId,
      riotId: i === 2 ? null : `Rival ${i + 1}#EUW`,
      isSelf: false,
      rank: i === 2 ? null : { tier: ['MASTER', 'EMERALD', 'GOLD', 'PLATINUM', 'DIAMOND'][i]!, division: 'I', lp: 60, wins: 101 - i * 9, losses: 90 - i * 5, hotStreak: i === 1 },
      mastery: i === 2 ? null : { level: 5, points: 61_000 + i * 12_500, lastPlayTime: '2026-12-01T10:00:00Z', isMain: false },
    })),
  ],
};

/** Signed in with the fake host's token, the bundle, the profile and the loading report. */
export function scriptDemoServer(server: FakeProductServer): void {
  server.route('GET', '/v1/me', () => json(200, meRecord()));
  server.route('GET', '/v1/profile/:puuid', (request) => json(200, profileRecord(request.params.puuid)));
  server.route('POST', '/v1/recommendations/loading', () => json(200, DEMO_REPORT));
  // Every champion with setups for each role, so whatever is hovered gets suggestions and a setup.
  addBundleRoutes(server).publish('*', '*', generateBundle({ setupsPerRole: 16, pairPartners: 6 }, 3));
}

const championNames = new Map(
  Object.entries((readFixture('en_US', 'champion.json') as { data: Record<string, { name: string }> }).data).map(([id, c]) => [id, c.name]),
);
const itemNames = new Map(
  Object.entries((readFixture('en_US', 'item.json') as { data: Record<string, { name: string }> }).data).map(([id, item]) => [id, item.name]),
);

/** What a picture shows: "Ahri" for champion/Ahri.png, the item's name, "Flash", "Electrocute". */
export function pictureLabel(path: string): { label: string; kind: 'champion' | 'item' | 'spell' | 'rune' | 'other' } {
  const parts = path.split('/');
  const file = decodeURIComponent(parts.at(-1) ?? '').replace(/\.png$/, '');
  const folder = parts.at(-2) ?? '';
  if (folder === 'champion') return { label: championNames.get(file) ?? file, kind: 'champion' };
  if (folder === 'item') return { label: itemNames.get(file) ?? file, kind: 'item' };
  if (folder === 'spell') return { label: file.replace(/^Summoner/, ''), kind: 'spell' };
  if (parts.includes('perk-images')) return { label: file.replace(/^\d+_/, '').replace(/Temp$/, ''), kind: 'rune' };
  return { label: file, kind: 'other' };
}

/** One or two letters: the first of the first two words, or the first two of a single word. */
export function initials(label: string): string {
  const words = label.split(/[^\p{L}\p{N}]+/u).filter((w) => w !== '');
  if (words.length === 0) return '?';
  if (words.length === 1) return words[0]!.slice(0, 2);
  return (words[0]![0]! + words[1]![0]!).toUpperCase();
}

const escapeXml = (text: string) => text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** A tile with the picture's initials on a colour of its own; round for runes. */
export function pictureTile(path: string): { type: string; body: string } {
  const { label, kind } = pictureLabel(path);
  const hue = createHash('sha256').update(label).digest()[0]! * (360 / 256);
  const shape =
    kind === 'rune'
      ? `<circle cx="32" cy="32" r="31" fill="hsl(${hue.toFixed(0)} 45% 30%)" stroke="hsl(${hue.toFixed(0)} 60% 60%)" stroke-width="2"/>`
      : `<rect width="64" height="64" rx="${kind === 'champion' ? 6 : 10}" fill="hsl(${hue.toFixed(0)} 45% 30%)"/>`;
  const body =
    `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">${shape}` +
    `<text x="32" y="41" text-anchor="middle" font-family="sans-serif" font-weight="bold" font-size="26" fill="#f4efe2">${escapeXml(initials(label))}</text>` +
    `<title>${escapeXml(label)}</title></svg>`;
  return { type: 'image/svg+xml', body };
}

export interface DemoServices {
  readonly productServer: FakeProductServer;
  readonly staticData: FakeStaticData;
  close(): Promise<void>;
}

export async function startDemoServices(ports: { server: number; static: number }): Promise<DemoServices> {
  const [productServer, staticData] = await Promise.all([
    startFakeProductServer({ port: ports.server }),
    startFakeStaticData({ port: ports.static, picture: pictureTile }),
  ]);
  scriptDemoServer(productServer);
  return {
    productServer,
    staticData,
    close: async () => {
      await Promise.all([productServer.close(), staticData.close()]);
    },
  };
}
