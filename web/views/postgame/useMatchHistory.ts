import { useCallback, useEffect, useRef, useState } from 'react';
import type { Role } from '../../engine/types';
import { ApiError } from '../../server/api';
import type { MatchPage, MatchQuery, MatchSource, MatchSummary } from './matchSource';

export const HISTORY_PAGE_SIZE = 20;

export interface HistoryFilters {
  readonly queue: number | null;
  readonly role: Role | null;
}

/** The history query with its keys in the server's order, each left out when it has no value. */
export function historyQuery(puuid: string, filters: HistoryFilters, cursor: string | null): MatchQuery {
  return {
    puuid,
    ...(filters.queue !== null ? { queue: filters.queue } : {}),
    ...(filters.role !== null ? { role: filters.role } : {}),
    limit: HISTORY_PAGE_SIZE,
    ...(cursor !== null ? { cursor } : {}),
  };
}

/**
 * How the current question's first page stands: not asked (no session or account), on its way,
 * answered, or failed because the server could not be reached or for another reason.
 */
export type HistoryStatus = 'idle' | 'loading' | 'ready' | 'offline' | 'failed';

export interface MatchHistory {
  readonly rows: readonly MatchSummary[];
  /** The next page of the current question; null when there is none, or the rows answer an older one. */
  readonly cursor: string | null;
  readonly status: HistoryStatus;
  readonly loadingMore: boolean;
  readonly more: () => void;
}

/** The pages on screen and the question they answer. */
interface Pages {
  readonly question: string;
  readonly pages: readonly MatchPage[];
}

const NO_PAGES: Pages = { question: '', pages: [] };

/**
 * Pages of the player's matches for the filters. The first page replaces every page whenever the
 * token, the account or a filter changes; "more" appends the next page of the same question only.
 * The old rows stay on screen until the new question's first page arrives, but they are never
 * continued with the new filters. Failures change no rows, and answers for a question that is no
 * longer current, or after the view has gone, are dropped.
 */
export function useMatchHistory(token: string | null, puuid: string | null, filters: HistoryFilters, source: MatchSource): MatchHistory {
  const [shown, setShown] = useState<Pages>(NO_PAGES);
  const [status, setStatus] = useState<HistoryStatus>('idle');
  const [loadingMore, setLoadingMore] = useState(false);
  // Bumped on every change of the question, so older answers can tell they are stale.
  const generation = useRef(0);
  const { queue, role } = filters;
  const question = JSON.stringify([token, puuid, queue, role]);

  useEffect(() => {
    generation.current += 1;
    const mine = generation.current;
    setLoadingMore(false);
    if (!token || !puuid) {
      setStatus('idle');
      return;
    }
    setStatus('loading');
    source.history(token, historyQuery(puuid, { queue, role }, null)).then(
      (page) => {
        if (generation.current !== mine) return;
        setShown({ question, pages: [page] });
        setStatus('ready');
      },
      (error: unknown) => {
        if (generation.current !== mine) return;
        setStatus(error instanceof ApiError && error.code === 'OFFLINE' ? 'offline' : 'failed');
      },
    );
  }, [token, puuid, queue, role, question, source]);

  useEffect(
    () => () => {
      // The view has gone: nothing that arrives later may change it.
      generation.current += 1;
    },
    [],
  );

  const current = shown.question === question ? shown.pages : [];
  const cursor = current.length > 0 ? (current[current.length - 1]!.nextCursor ?? null) : null;

  const more = useCallback(() => {
    if (!token || !puuid || cursor === null || loadingMore) return;
    const mine = generation.current;
    setLoadingMore(true);
    source.history(token, historyQuery(puuid, { queue, role }, cursor)).then(
      (page) => {
        if (generation.current !== mine) return;
        // Only ever appended to the pages of the question it continues.
        setShown((now) => (now.question === question ? { question, pages: [...now.pages, page] } : now));
        setLoadingMore(false);
      },
      () => {
        if (generation.current === mine) setLoadingMore(false);
      },
    );
  }, [token, puuid, queue, role, question, cursor, loadingMore, source]);

  return { rows: shown.pages.flatMap((page) => page.matches), cursor, status, loadingMore, more };
}
