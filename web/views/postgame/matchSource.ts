// What the post-game and history views ask of the product server. The views receive this as an
// interface so tests can stand in.
import type { Role } from '../../engine/types';

export interface MatchSummary {
  readonly matchId: string;
  readonly queueId: number;
  readonly gameStart: string;
  readonly durationS: number;
  readonly championId: number;
  readonly role: string;
  readonly win: boolean;
  readonly kills: number;
  readonly deaths: number;
  readonly assists: number;
}

/** Keys are sent in the order written: puuid, queue, role, limit, cursor. */
export interface MatchQuery {
  readonly puuid: string;
  readonly queue?: number;
  readonly champion?: number;
  readonly role?: Role;
  readonly limit?: number;
  readonly cursor?: string;
}

export interface MatchPage {
  readonly matches: readonly MatchSummary[];
  readonly nextCursor: string | null;
}

export type MetricKey = 'kda' | 'csPerMin' | 'damagePerMin' | 'goldPerMin' | 'visionPerMin';
export type MomentKind = 'death' | 'first_item' | 'objective' | 'tower';

export interface PostgameReport {
  readonly matchId: string;
  readonly queueId: number;
  readonly gameStart: string;
  readonly durationS: number;
  readonly championId: number;
  readonly role: Role;
  readonly win: boolean;
  readonly laneOpponentId: number | null;
  readonly kills: number;
  readonly deaths: number;
  readonly assists: number;
  readonly metrics: readonly {
    readonly key: MetricKey;
    readonly value: number;
    readonly average: number | null;
    readonly percentile: number | null;
  }[];
  readonly comparison: { readonly games: number; readonly tier: string };
  readonly build: {
    readonly actual: readonly number[];
    readonly recommended: readonly number[];
    readonly matched: readonly number[];
    readonly followed: number;
    readonly alternatives: readonly { readonly itemId: number; readonly winrate: number; readonly games: number }[];
    readonly runes: { readonly keystone: number | null; readonly recommendedKeystone: number | null };
  };
  readonly curves: {
    readonly minutes: readonly number[];
    readonly gold: readonly number[];
    readonly cs: readonly number[];
    readonly opponentGold: readonly number[] | null;
    readonly opponentCs: readonly number[] | null;
  };
  readonly moments: readonly { readonly atS: number; readonly kind: MomentKind; readonly detail: number | string | null }[];
}

export interface FeedbackRequest {
  readonly matchId?: string;
  readonly championId?: number;
  readonly helpful: boolean;
  readonly reason?: string;
  readonly followedPick?: boolean;
  readonly followedBuild?: number;
  readonly followedRunes?: boolean;
}

export interface MatchSource {
  /** GET /v1/matches with the query. */
  history(token: string, query: MatchQuery): Promise<MatchPage>;
  /** GET /v1/matches/{matchId}/postgame. */
  postgame(token: string, matchId: string): Promise<PostgameReport>;
  /** POST /v1/profile/{puuid}/refresh; the answer is not read. */
  refresh(token: string, puuid: string): Promise<null>;
  /** POST /v1/feedback; the answer is not read. */
  feedback(token: string, request: FeedbackRequest): Promise<null>;
}

const offline = () => Promise.reject(Object.assign(new Error('OFFLINE'), { status: 0, code: 'OFFLINE' }));

/** Until the server client is part of the interface, every request fails as unreachable. */
export const offlineMatchSource: MatchSource = {
  history: offline,
  postgame: offline,
  refresh: offline,
  feedback: offline,
};
