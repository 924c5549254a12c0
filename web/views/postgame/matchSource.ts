// What the post-game and history views ask of the product server. The views take it as a small
// interface so that tests can stand in for the server.
import { api } from '../../server/api';

export type { FeedbackRequest, MatchPage, MatchQuery, MatchSummary, PostgameReport } from '../../server/records';

export type MatchSource = Pick<typeof api, 'history' | 'postgame' | 'refresh' | 'feedback'>;

export const serverMatchSource: MatchSource = api;
