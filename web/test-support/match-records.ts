// Hand-made server records of the match views.
import type { MatchPage, MatchSummary, PostgameReport } from '../server/records';

export function matchSummary(matchId: string, more: Partial<MatchSummary> = {}): MatchSummary {
  return {
    matchId,
    queueId: 420,
    gameStart: '2026-12-13T10:00:00Z',
    durationS: 1864,
    championId: 103,
    role: 'middle',
    win: true,
    kills: 7,
    deaths: 2,
    assists: 9,
    ...more,
  };
}

export function matchPage(matches: readonly MatchSummary[], nextCursor: string | null = null): MatchPage {
  return { matches: [...matches], nextCursor };
}

export function postgameReport(more: Partial<PostgameReport> = {}): PostgameReport {
  return {
    matchId: 'EUW1_1',
    queueId: 420,
    gameStart: '2026-12-13T10:00:00Z',
    durationS: 1864,
    championId: 103,
    role: 'middle',
    win: true,
    laneOpponentId: 122,
    kills: 7,
    deaths: 2,
    assists: 9,
    metrics: [
      { key: 'kda', value: 8, average: 3.25, percentile: 0.734 },
      { key: 'damagePerMin', value: 1234.56, average: null, percentile: null },
    ],
    comparison: { games: 12345, tier: 'emerald_plus' },
    build: {
      actual: [3020, 3089, 3157],
      recommended: [3020, 3089, 3135],
      matched: [3020, 3089],
      followed: 0.667,
      alternatives: [{ itemId: 3135, winrate: 0.541, games: 1500 }],
      runes: { keystone: 8112, recommendedKeystone: 8214 },
    },
    curves: { minutes: [0, 5, 10], gold: [500, 2000, 4000], cs: [0, 40, 80], opponentGold: [500, 1500, 8000], opponentCs: null },
    moments: [
      { atS: 305, kind: 'death', detail: null },
      { atS: 640, kind: 'first_item', detail: 3089 },
      { atS: 1200, kind: 'objective', detail: 'Baron' },
    ],
    ...more,
  };
}
