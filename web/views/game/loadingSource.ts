// What the game view asks of the product server: the loading report of the current game. The view
// takes it as a small interface so that tests can stand in for the server.
import { api, ApiError } from '../../server/api';

export type { LoadingPlayer, LoadingReport } from '../../server/records';

export type LoadingSource = Pick<typeof api, 'loading'>;

export const serverLoadingSource: LoadingSource = api;

/** 404: the server has not published the game yet. */
export function isNotPublishedYet(error: unknown): boolean {
  return error instanceof ApiError && error.status === 404;
}
