// What the game view asks of the product server: the loading report of the
// current game. The view receives this as an interface so tests can stand in.
import type { Reason } from '../../engine/types';

export interface LoadingRank {
  readonly tier: string;
  readonly division: string | null;
  readonly lp: number;
  readonly wins: number;
  readonly losses: number;
  readonly hotStreak: boolean;
}

export interface LoadingMastery {
  readonly level: number;
  readonly points: number;
  readonly lastPlayTime: string;
  readonly isMain: boolean;
}

export interface LoadingPlayer {
  readonly team: 'ally' | 'enemy';
  readonly championId: number;
  readonly riotId: string | null;
  readonly isSelf: boolean;
  readonly rank: LoadingRank | null;
  readonly mastery: LoadingMastery | null;
}

export interface LoadingReport {
  readonly gameId: number;
  readonly queueId: number | null;
  readonly players: readonly LoadingPlayer[];
  readonly plan: readonly Reason[];
  readonly self: { readonly championId: number; readonly role: string | null };
}

export interface LoadingSource {
  /** POST /v1/recommendations/loading with the token; rejects with the server's error. */
  loading(token: string): Promise<LoadingReport>;
}

/** The HTTP status of a failed server request; 0 when no answer arrived or it was not a server error. */
export function failureStatus(error: unknown): number {
  if (typeof error === 'object' && error !== null && 'status' in error) {
    const status = (error as { status: unknown }).status;
    if (typeof status === 'number') return status;
  }
  return 0;
}

/** Until the server client is part of the interface, every request fails as unreachable. */
export const offlineLoadingSource: LoadingSource = {
  loading: () => Promise.reject(Object.assign(new Error('OFFLINE'), { status: 0, code: 'OFFLINE' })),
};
