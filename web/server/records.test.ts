import { describe, expect, it } from 'vitest';
import { linkedAccount, meRecord, profileRecord } from '../test-support/server-records';
import {
  activeAccount,
  formatRiotId,
  lcuVerifyRequestSchema,
  loadingReportSchema,
  matchSummarySchema,
  meSchema,
  postgameReportSchema,
  profileSchema,
  type LoadingReport,
  type PostgameReport,
} from './records';

const match = {
  matchId: 'EUW1_1',
  queueId: 420,
  gameStart: '2026-12-01T18:30:00.000Z',
  durationS: 1800,
  championId: 103,
  role: 'support',
  win: true,
  kills: 5,
  deaths: 2,
  assists: 9,
};

const player = (i: number) => ({
  team: i < 5 ? 'ally' : 'enemy',
  championId: i + 1,
  riotId: i === 3 ? null : `P${i}#EUW`,
  isSelf: i === 0,
  rank: i === 0 ? { tier: 'GOLD', division: 'II', lp: 40, wins: 10, losses: 8, hotStreak: false } : null,
  mastery: i === 0 ? { level: 7, points: 120000, lastPlayTime: '2026-11-30T20:00:00+01:00', isMain: true } : null,
});
const reason = { code: 'PLAN_LANE_AHEAD', params: { opponent: 8, delta: 0.03 } };
const loading = (players: number, plan: number): LoadingReport =>
  ({
    gameId: 1,
    queueId: null,
    players: Array.from({ length: players }, (_, i) => player(i)),
    plan: Array.from({ length: plan }, () => reason),
    self: { championId: 1, role: 'middle' },
  }) as LoadingReport;

const postgame = (role: string): PostgameReport =>
  ({
    ...match,
    role,
    laneOpponentId: null,
    metrics: [{ key: 'kda', value: 7, average: 3.2, percentile: 0.9 }],
    comparison: { games: 1200, tier: 'emerald_plus' },
    build: {
      actual: [3089],
      recommended: [3089, 3157],
      matched: [3089],
      followed: 0.5,
      alternatives: [{ itemId: 3165, winrate: 0.53, games: 300 }],
      runes: { keystone: 8112, recommendedKeystone: null },
    },
    curves: { minutes: [0, 1], gold: [500, 800], cs: [0, 8], opponentGold: null, opponentCs: [0, 7] },
    moments: [{ atS: 300, kind: 'first_item', detail: 3089 }, { atS: 600, kind: 'objective', detail: 'dragon' }],
  }) as PostgameReport;

describe('server records', () => {
  it('fills in missing settings and rejects a whole Me with a setting out of bounds', () => {
    const me = meRecord();
    const bare = { ...me, user: { ...me.user, settings: { tier: 'gold' } } };
    expect(meSchema.parse(bare).user.settings).toEqual({ tier: 'gold', metaVsPool: 0.5, flashKey: 'D' });
    expect(meSchema.parse({ ...me, user: { ...me.user, settings: {} } }).user.settings.tier).toBe('emerald_plus');
    const tooMuch = { ...me, user: { ...me.user, settings: { metaVsPool: 1.5 } } };
    expect(meSchema.safeParse(tooMuch).success).toBe(false);
  });

  it.each([
    ['a profile with five last matches', profileSchema, { ...profileRecord(), lastMatches: Array(5).fill(match) }, true],
    ['a profile with six last matches', profileSchema, { ...profileRecord(), lastMatches: Array(6).fill(match) }, false],
    ['an account on an unknown platform', meSchema, meRecord([linkedAccount({ platform: 'atlantis' })]), true],
    ['an account whose backfill is null', meSchema, meRecord([linkedAccount({ backfill: null, lastSyncedAt: null })]), true],
    ['an account without its backfill key', meSchema, meRecord([{ ...linkedAccount(), backfill: undefined! }]), false],
    ['an account verified some other way', meSchema, meRecord([linkedAccount({ verifiedBy: 'email' as 'lcu' })]), false],
    ['a created date that is not a date', meSchema, { ...meRecord(), user: { ...meRecord().user, createdAt: 'soon' } }, false],
    ['a created date without an offset', meSchema, { ...meRecord(), user: { ...meRecord().user, createdAt: '2026-11-01T09:00:00' } }, true],
    ['a created date with a blank before the time', meSchema, { ...meRecord(), user: { ...meRecord().user, createdAt: '2026-11-01 09:00:00.25+01:00' } }, true],
    ['a created date of 31 November', meSchema, { ...meRecord(), user: { ...meRecord().user, createdAt: '2026-11-31T09:00:00Z' } }, false],
    ['a match summary with the role "support"', matchSummarySchema, match, true],
    ['a match summary with a fractional kill count', matchSummarySchema, { ...match, kills: 1.5 }, false],
    ['a post-game report with the role "utility"', postgameReportSchema, postgame('utility'), true],
    ['a post-game report with the role "support"', postgameReportSchema, postgame('support'), false],
    ['a loading report with ten players and five plan entries', loadingReportSchema, loading(10, 5), true],
    ['a loading report with eleven players', loadingReportSchema, loading(11, 5), false],
    ['a loading report with six plan entries', loadingReportSchema, loading(10, 6), false],
    ['a plan reason of an unknown code', loadingReportSchema, { ...loading(1, 0), plan: [{ code: 'NOPE', params: {} }] }, false],
  ])('%s: valid %s', (_, schema, value, valid) => {
    expect(schema.safeParse(value).success).toBe(valid);
  });

  it('drops keys a record does not list, at every depth', () => {
    const profile = profileRecord();
    const sent = { ...profile, secret: 'x', pool: [{ ...profile.pool[0], extra: 1 }] };
    expect(profileSchema.parse(sent)).toEqual(profile);
  });

  it('holds the linking rules: trimmed name lengths, a known platform, a puuid of 20 to 100', () => {
    const ok = { gameName: ' Lark ', tagLine: 'EUW', platform: 'euw1', lcuPuuid: 'p'.repeat(20) };
    expect(lcuVerifyRequestSchema.safeParse(ok).success).toBe(true);
    expect(lcuVerifyRequestSchema.safeParse({ ...ok, gameName: '   ' }).success).toBe(false);
    expect(lcuVerifyRequestSchema.safeParse({ ...ok, tagLine: '123456789' }).success).toBe(false);
    expect(lcuVerifyRequestSchema.safeParse({ ...ok, lcuPuuid: 'p'.repeat(101) }).success).toBe(false);
    const platform = lcuVerifyRequestSchema.safeParse({ ...ok, platform: 'pbe1' });
    expect(platform.error?.issues[0]?.message).toBe('unknown platform');
  });

  it('finds the first active account and writes a Riot ID untrimmed', () => {
    const first = linkedAccount({ puuid: 'a', isActive: false });
    const second = linkedAccount({ puuid: 'b' });
    const third = linkedAccount({ puuid: 'c' });
    expect(activeAccount(meRecord([first, second, third]))?.puuid).toBe('b');
    expect(activeAccount(meRecord([first]))).toBeNull();
    expect(formatRiotId({ gameName: ' Lark ', tagLine: 'EUW ' })).toBe(' Lark #EUW ');
  });
});
