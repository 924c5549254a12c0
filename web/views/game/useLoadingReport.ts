import { useEffect, useState } from 'react';
import { isNotPublishedYet, type LoadingReport, type LoadingSource } from './loadingSource';

/** The server answers 404 until it has published the game; it is asked again this often... */
export const LOADING_RETRY_MS = 5_000;
/** ...for this long after the first request. */
export const LOADING_GIVE_UP_MS = 4 * 60_000;

export interface LoadingReportState {
  readonly report: LoadingReport | null;
  /** False once the attempts have ended without a report. */
  readonly waiting: boolean;
}

const START: LoadingReportState = { report: null, waiting: true };

/**
 * The loading report of the current game. Without a token nothing is asked. A 404 is retried every
 * 5 s until 4 minutes have passed since the start; any other failure ends the attempts. A new token
 * starts over; a retry or answer after the panel has gone is dropped.
 */
export function useLoadingReport(token: string | null, source: LoadingSource): LoadingReportState {
  const [state, setState] = useState<{ token: string | null; value: LoadingReportState }>({ token, value: START });

  useEffect(() => {
    setState({ token, value: START });
    if (!token) return;
    let live = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const startedAt = Date.now();
    const attempt = () => {
      source.loading(token).then(
        (report) => {
          if (live) setState({ token, value: { report, waiting: false } });
        },
        (error: unknown) => {
          if (!live) return;
          // The time limit is read when the failure comes, so the last try may start just after it.
          if (isNotPublishedYet(error) && Date.now() - startedAt < LOADING_GIVE_UP_MS) {
            retry = setTimeout(attempt, LOADING_RETRY_MS);
          } else {
            setState({ token, value: { report: null, waiting: false } });
          }
        },
      );
    };
    attempt();
    return () => {
      live = false;
      clearTimeout(retry);
    };
  }, [token, source]);

  // Until the effect has run for a new token, the old token's result must not show.
  return state.token === token ? state.value : START;
}
