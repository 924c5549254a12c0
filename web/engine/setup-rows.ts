import { SETUP_ALT_MARGIN, SETUP_MIN_PLAY_SHARE } from './setup-constants';
import { confidenceFor } from './stats-index';
import type { Confidence, Reason, SetupContextKind, SetupRow } from './types';

/** The setup rows of one champion and role from one tier bucket, in bundle order. */
export interface SetupRowSet {
  rows: readonly SetupRow[];
  /** Games of the champion-role row of that bucket. */
  championGames: number;
}

/** The four statistics fields that every setup record carries. */
export interface SetupStats {
  winrate: number;
  games: number;
  confidence: Confidence;
  reasons: Reason[];
}

export interface ContextAlternative {
  row: SetupRow;
  /** The win rate that the row beat. */
  reference: number;
}

export type ValueTest = (value: string) => boolean;

const DECIMAL = /^\d+$/;

/**
 * One piece of a value text as an id. Only plain decimal digits make a number;
 * anything else becomes NaN, which equals no id (and is never used as a key).
 * An empty piece reads as 0.
 */
export function readId(piece: string): number {
  if (piece === '') return 0;
  return DECIMAL.test(piece) ? Number(piece) : Number.NaN;
}

/** Splits a value text into ids; an empty text gives no ids. */
export function splitIds(text: string, separator: string): number[] {
  if (text === '') return [];
  return text.split(separator).map(readId);
}

export function rowConfidence(row: SetupRow): Confidence {
  return confidenceFor(row.games, row.ci_high - row.ci_low);
}

/** Negative when `a` comes first: higher win rate, then more games; equal rows keep their order. */
export function compareSetupRows(a: SetupRow, b: SetupRow): number {
  if (a.smoothed_wr !== b.smoothed_wr) return a.smoothed_wr > b.smoothed_wr ? -1 : 1;
  if (a.games !== b.games) return a.games > b.games ? -1 : 1;
  return 0;
}

export function rowStats(row: SetupRow, reasons: readonly Reason[]): SetupStats {
  return {
    winrate: row.smoothed_wr,
    games: row.games,
    confidence: rowConfidence(row),
    reasons: reasons.slice(0, 3),
  };
}

/**
 * The best general row of a setup kind. Played rows (enough of the champion's
 * games) win on win rate; when none is played the most-played valid row stands in,
 * whatever its confidence.
 */
export function bestSetupRow(set: SetupRowSet, kind: string, isValid: ValueTest): SetupRow | null {
  let bestPlayed: SetupRow | null = null;
  let mostGames: SetupRow | null = null;
  const total = set.championGames;
  for (const row of set.rows) {
    if (row.context_kind !== 'none' || row.setup_kind !== kind || !isValid(row.setup_value)) continue;
    if (mostGames === null || row.games > mostGames.games) mostGames = row;
    if (total > 0 && row.games / total >= SETUP_MIN_PLAY_SHARE) {
      if (bestPlayed === null || compareSetupRows(row, bestPlayed) < 0) bestPlayed = row;
    }
  }
  return bestPlayed ?? mostGames;
}

/**
 * A value that does clearly better than the base value in one context. The
 * reference is the base value's own row in that context when it has one.
 */
export function contextAlternative(
  set: SetupRowSet,
  kind: string,
  contextKind: SetupContextKind,
  contextValue: string,
  base: SetupRow,
  isValid: ValueTest,
): ContextAlternative | null {
  const contextRows = set.rows.filter(
    (row) => row.context_kind === contextKind && row.context_value === contextValue && row.setup_kind === kind,
  );
  const own = contextRows.find((row) => row.setup_value === base.setup_value);
  const reference = own !== undefined ? own.smoothed_wr : base.smoothed_wr;
  let best: SetupRow | null = null;
  for (const row of contextRows) {
    if (row.setup_value === base.setup_value || !isValid(row.setup_value)) continue;
    const confidence = rowConfidence(row);
    if (confidence !== 'high' && confidence !== 'medium') continue;
    if (!(row.smoothed_wr - reference > SETUP_ALT_MARGIN)) continue;
    if (best === null || compareSetupRows(row, best) < 0) best = row;
  }
  return best === null ? null : { row: best, reference };
}
