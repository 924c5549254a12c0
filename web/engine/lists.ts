// The three pick lists (pool, counters, safe) and the ban suggestions.

import { ROLES, type Role } from './roles';
import { buildReasons, compareSuggestions, HARD_COUNTER_DELTA, MAX_REASONS, scoreCandidate, toSuggestion } from './scoring';
import type {
  BanContext,
  BanSuggestion,
  CandidateScore,
  DraftContext,
  Reason,
  SafeScore,
  StatsIndex,
  Suggestion,
  SuggestionLists,
} from './types';

export const LIST_SIZE = 5;
export const BAN_LIST_SIZE = 5;
/** Scales pick rate times win-rate edge into a ban score. */
export const BAN_WEIGHT = 10;
/** Threat factor of the meta threat once the player has a champion of their own. */
export const BAN_OWN_CHAMPION_THREAT_FACTOR = 0.5;
/** Best win rate from which a meta threat earns its reason. */
export const BAN_META_REASON_WINRATE = 0.51;
/** Safe-score penalty of a champion without usable lane data. */
export const SAFE_NO_LANE_PENALTY = 0.05;
/** Safe-score penalty per unit of standard deviation of the lane deltas. */
export const SAFE_SPREAD_PENALTY = 0.5;
/** Safe-score penalty per hard counter. */
export const SAFE_HARD_COUNTER_PENALTY = 0.01;

function ranked<T extends { score: number; championId: number }>(entries: T[], size: number): T[] {
  return entries.sort(compareSuggestions).slice(0, size);
}

export function buildLists(index: StatsIndex, context: DraftContext): SuggestionLists {
  const scored: CandidateScore[] = [];
  for (const id of index.candidates(context.role)) {
    if (context.unavailable.has(id)) continue;
    if (context.available && !context.available.has(id)) continue;
    const candidate = scoreCandidate(id, index, context);
    if (candidate) scored.push(candidate);
  }
  const usable = scored.filter((c) => c.stat.confidence !== 'insufficient');
  const byScore = (c: CandidateScore) => ({ score: c.score, championId: c.stat.championId, c });

  const pool = ranked(scored.filter((c) => c.comfort !== null).map(byScore), LIST_SIZE).map(({ c }) =>
    toSuggestion(c, buildReasons(c, context)),
  );

  let counters: Suggestion[] = [];
  if (context.laneOpponents.length > 0) {
    counters = ranked(
      usable
        .filter((c) => c.deltaVsLane !== null)
        .map((c) => ({ score: c.breakdown.lane + c.breakdown.enemies, championId: c.stat.championId, c })),
      LIST_SIZE,
    ).map(({ c }) => {
      const caveats: Reason[] =
        context.profile && c.comfort === null ? [{ code: 'LOW_EXPERIENCE', params: { games: 0 } }] : [];
      return toSuggestion(c, buildReasons(c, context, caveats));
    });
  }

  const safe = ranked(
    usable.map((c) => {
      const s = safeScore(c.stat.championId, context.role, index, c.stat.winrate);
      return { score: s.score, championId: c.stat.championId, c, hardCounters: s.hardCounters };
    }),
    LIST_SIZE,
  ).map(({ c, score, hardCounters }) => {
    const reasons: Reason[] = [{ code: 'SAFE_BLIND', params: { hardCounters } }, ...buildReasons(c, context)];
    return toSuggestion(c, reasons.slice(0, MAX_REASONS), score);
  });

  return { pool, counters, safe };
}

interface LaneSpread {
  rows: number;
  deviation: number;
  hardCounters: number;
}

// The lane spread and the ban base depend on the index alone; they are kept per index (which
// never changes) so that each recommendation does not rebuild them for every champion.
const laneSpreads = new WeakMap<StatsIndex, Map<string, LaneSpread>>();
const banBases = new WeakMap<StatsIndex, BanBase[]>();

function laneSpread(championId: number, role: Role, index: StatsIndex): LaneSpread {
  let memo = laneSpreads.get(index);
  if (!memo) {
    memo = new Map();
    laneSpreads.set(index, memo);
  }
  const key = `${championId}:${role}`;
  const known = memo.get(key);
  if (known) return known;
  const rows = index.laneMatchups(championId, role).filter((r) => r.confidence !== 'insufficient');
  let spread: LaneSpread = { rows: 0, deviation: 0, hardCounters: 0 };
  if (rows.length > 0) {
    const n = rows.length;
    let sum = 0;
    for (const r of rows) sum += r.delta;
    const mean = sum / n;
    let squares = 0;
    let hardCounters = 0;
    for (const r of rows) {
      squares += (r.delta - mean) * (r.delta - mean);
      if (r.delta <= HARD_COUNTER_DELTA) hardCounters += 1;
    }
    spread = { rows: n, deviation: Math.sqrt(squares / n), hardCounters };
  }
  memo.set(key, spread);
  return spread;
}

export function safeScore(championId: number, role: Role, index: StatsIndex, winrate: number): SafeScore {
  const spread = laneSpread(championId, role, index);
  if (spread.rows === 0) return { score: winrate - 0.5 - SAFE_NO_LANE_PENALTY, hardCounters: 0 };
  return {
    score: winrate - 0.5 - SAFE_SPREAD_PENALTY * spread.deviation - SAFE_HARD_COUNTER_PENALTY * spread.hardCounters,
    hardCounters: spread.hardCounters,
  };
}

interface BanBase {
  championId: number;
  pickRate: number;
  /** Highest usable win rate over the five roles; 0 without one. */
  bestWinrate: number;
}

function banBase(index: StatsIndex): BanBase[] {
  let base = banBases.get(index);
  if (!base) {
    base = [];
    for (const [championId, pickRate] of index.championPickRates()) {
      let bestWinrate = 0;
      let found = false;
      for (const r of ROLES) {
        const stats = index.championRole(championId, r);
        if (!stats || stats.confidence === 'insufficient') continue;
        if (!found || stats.winrate > bestWinrate) bestWinrate = stats.winrate;
        found = true;
      }
      base.push({ championId, pickRate, bestWinrate });
    }
    banBases.set(index, base);
  }
  return base;
}

export function suggestBans(index: StatsIndex, context: BanContext): BanSuggestion[] {
  const base = banBase(index);
  if (base.length === 0) return [];
  const { myChampion, role } = context;
  const threatFactor = myChampion !== null ? BAN_OWN_CHAMPION_THREAT_FACTOR : 1;
  const out: BanSuggestion[] = [];
  for (const { championId, pickRate, bestWinrate } of base) {
    if (context.excluded.has(championId) || championId === myChampion) continue;
    const reasons: Reason[] = [];

    let counterThreat = 0;
    if (myChampion !== null && role !== null) {
      const pair = index.pair('lane', myChampion, role, championId, role);
      if (pair && pair.confidence !== 'insufficient' && pair.delta < 0) {
        counterThreat = BAN_WEIGHT * pickRate * -pair.delta;
        reasons.push({ code: 'BAN_COUNTERS_YOU', params: { champion: myChampion, delta: pair.delta, games: pair.games } });
      }
    }

    const metaThreat = Math.max(0, bestWinrate - 0.5) * pickRate * BAN_WEIGHT;
    if (metaThreat > 0 && bestWinrate >= BAN_META_REASON_WINRATE) {
      reasons.push({ code: 'BAN_META_THREAT', params: { winrate: bestWinrate, pickRate } });
    }

    const score = counterThreat + threatFactor * metaThreat;
    if (score > 0) out.push({ championId, score, reasons: reasons.slice(0, MAX_REASONS) });
  }
  return ranked(out, BAN_LIST_SIZE);
}
