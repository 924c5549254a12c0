import { useCallback, useEffect, useRef, useState } from 'react';
import type { Role } from '../../engine/types';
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

export interface MatchHistory {
  readonly rows: readonly MatchSummary[];
  /** Null when there is no further page (or no page yet). */
  readonly cursor: string | null;
  readonly loadingMore: boolean;
  readonly more: () => void;
}

/**
 * Pages of the player's matches for the filters. The first page replaces every page whenever the
 * token, the account or a filter changes; "more" appends the next page. Failures change nothing,
 * and answers for filters that are no longer current, or after the view has gone, are dropped.
 */
export function useMatchHistory(token: string | null, puuid: string | null, filters: HistoryFilters, source: MatchSource): MatchHistory {
  const [pages, setPages] = useState<readonly MatchPage[]>([]);
  const [loadingMore, setLoadingMore] = useState(false);
  // Bumped on every change of the question, so older answers can tell they are stale.
  const generation = useRef(0);
  const { queue, role } = filters;

  useEffect(() => {
    generation.current += 1;
    const mine = generation.current;
    setLoadingMore(false);
    if (!token || !puuid) return;
    source.history(token, historyQuery(puuid, { queue, role }, null)).then(
      (page) => {
        if (generation.current === mine) setPages([page]);
      },
      () => {},
    );
  }, [token, puuid, queue, role, source]);

  useEffect(
    () => () => {
      // The view has gone: nothing that arrives later may change it.
      generation.current += 1;
    },
    [],
  );

  const cursor = pages.length > 0 ? (pages[pages.length - 1]!.nextCursor ?? null) : null;

  const more = useCallback(() => {
    if (!token || !puuid || cursor === null || loadingMore) return;
    const mine = generation.current;
    setLoadingMore(true);
    source.history(token, historyQuery(puuid, { queue, role }, cursor)).then(
      (page) => {
        if (generation.current !== mine) return;
        setPages((current) => [...current, page]);
        setLoadingMore(false);
      },
      () => {
        if (generation.current === mine) setLoadingMore(false);
      },
    );
  }, [token, puuid, queue, role, cursor, loadingMore, source]);

  return { rows: pages.flatMap((page) => page.matches), cursor, loadingMore, more };
}
