// Public surface of the draft engine.
export * from './types';
export {
  buildStatsIndex,
  confidenceFor,
  toStatsBase,
  roleKey,
  pairKey,
  MIN_GAMES,
  MEDIUM_MIN_GAMES,
  HIGH_MIN_GAMES,
  HIGH_MAX_CI_WIDTH,
  ROLE_SHARE_SMOOTHING,
} from './stats-index';
