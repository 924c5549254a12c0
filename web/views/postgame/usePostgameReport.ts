import { useEffect, useState } from 'react';
import { parseDateText } from '../../i18n/dateText';
import type { LinkedAccount } from '../../server/records';
import type { MatchSource, MatchSummary, PostgameReport } from './matchSource';

export const PASS_INTERVAL_MS = 20_000;
export const REFRESH_INTERVAL_MS = 150_000;
export const SEARCH_LIMIT_MS = 15 * 60_000;
/** A match counts as the new one when it started at most this long before the game was seen to begin. */
export const START_TOLERANCE_MS = 5 * 60_000;

export type PostgameStatus = 'loading' | 'waiting' | 'notFound' | 'timeout';

export interface PostgameSearch {
  readonly report: PostgameReport | null;
  readonly status: PostgameStatus;
}

/** Whether the server's most recent match is the game that just ended. */
export function isNewMatch(match: MatchSummary, endedAfter: number | null): boolean {
  if (endedAfter === null) return true;
  const start = parseDateText(match.gameStart);
  return start !== null && start >= endedAfter - START_TOLERANCE_MS;
}

export interface PostgameRequest {
  readonly token: string | null;
  readonly matchId: string | null;
  readonly endedAfter: number | null;
  /** The active linked account record; a new record starts the search over. */
  readonly active: LinkedAccount | null;
}

/**
 * One match's report when a match id is given; otherwise the automatic search for the game that
 * just ended: refresh the profile (at most every 150 s), look at the most recent match, and ask for
 * its report once it qualifies; passes follow 20 s apart and give up after 15 minutes. Any failure of
 * the report request is final. Late answers after a restart or after the view has gone are dropped.
 */
export function usePostgameReport({ token, matchId, endedAfter, active }: PostgameRequest, source: MatchSource): PostgameSearch {
  const [report, setReport] = useState<PostgameReport | null>(null);
  const [status, setStatus] = useState<PostgameStatus>('loading');

  useEffect(() => {
    if (!token) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const requestReport = (id: string) => {
      source.postgame(token, id).then(
        (answer) => {
          if (live) setReport(answer);
        },
        () => {
          if (live) setStatus('notFound');
        },
      );
    };

    if (matchId !== null) {
      requestReport(matchId);
      return () => {
        live = false;
      };
    }

    const startedAt = Date.now();
    let lastRefresh: number | null = null;
    const pass = async () => {
      if (!active) {
        setStatus('notFound');
        return;
      }
      setStatus('waiting');
      if (lastRefresh === null || Date.now() - lastRefresh > REFRESH_INTERVAL_MS) {
        lastRefresh = Date.now();
        await source.refresh(token, active.puuid).catch(() => null);
        if (!live) return;
      }
      const newest = await source.history(token, { puuid: active.puuid, limit: 1 }).then(
        (page) => page.matches[0] ?? null,
        () => null,
      );
      if (!live) return;
      if (newest && isNewMatch(newest, endedAfter)) {
        requestReport(newest.matchId);
      } else if (Date.now() - startedAt > SEARCH_LIMIT_MS) {
        setStatus('timeout');
      } else {
        timer = setTimeout(() => void pass(), PASS_INTERVAL_MS);
      }
    };
    void pass();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [token, matchId, endedAfter, active, source]);

  return { report, status };
}
