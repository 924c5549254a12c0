// How good a pick one candidate is for the player's role in this draft, and why.

import type { Role } from './roles';
import { compositionFit } from './traits';
import type {
  CandidateScore,
  ChampionDelta,
  ChampionTraits,
  DraftContext,
  Reason,
  ScoreBreakdown,
  StatsIndex,
  Suggestion,
} from './types';

export interface RoleWeights {
  meta: number;
  lane: number;
  enemies: number;
  synergy: number;
  composition: number;
  comfort: number;
}

export const ROLE_WEIGHTS: Readonly<Record<Role, Readonly<RoleWeights>>> = {
  top: { meta: 0.2, lane: 0.35, enemies: 0.05, synergy: 0.05, composition: 0.1, comfort: 0.25 },
  jungle: { meta: 0.25, lane: 0.15, enemies: 0.2, synergy: 0.15, composition: 0.1, comfort: 0.15 },
  middle: { meta: 0.2, lane: 0.3, enemies: 0.1, synergy: 0.1, composition: 0.1, comfort: 0.2 },
  bottom: { meta: 0.2, lane: 0.25, enemies: 0.1, synergy: 0.2, composition: 0.05, comfort: 0.2 },
  utility: { meta: 0.15, lane: 0.25, enemies: 0.1, synergy: 0.25, composition: 0.15, comfort: 0.1 },
};

export const COMFORT_SCALE = 0.06;
export const UNCERTAINTY_WEIGHT = 0.25;
/** A lane delta at or below this is a hard counter. */
export const HARD_COUNTER_DELTA = -0.04;
export const ENEMY_JUNGLER_WEIGHT = 1.5;
/** Smallest lane delta, enemy gain, synergy delta and win-rate margin over 0.5 that earns a reason. */
export const REASON_THRESHOLD = 0.01;
export const HARD_COUNTER_REASON_WEIGHT = 10;
export const MAX_REASONS = 3;

function clamp01(x: number): number {
  // A non-finite setting counts as the neutral middle, so no NaN reaches any score.
  if (!Number.isFinite(x)) return 0.5;
  return Math.max(0, Math.min(1, x));
}

export function scoreCandidate(championId: number, index: StatsIndex, context: DraftContext): CandidateScore | undefined {
  const role = context.role;
  const stat = index.championRole(championId, role);
  if (!stat) return undefined;

  const w = ROLE_WEIGHTS[role];
  const f = clamp01(context.metaVsPool);
  const metaFactor = 2 * (1 - f);
  const poolFactor = context.autofill ? (2 * f) / 2 : 2 * f;
  const margin = stat.winrate - 0.5;

  // Lane.
  let probabilitySum = 0;
  let weightedLane = 0;
  let laneGames = 0;
  let hardCounteredBy: ChampionDelta | null = null;
  for (const opponent of context.laneOpponents) {
    probabilitySum += opponent.probability;
    const pair = index.pair('lane', championId, role, opponent.championId, role);
    if (!pair) continue;
    weightedLane += opponent.probability * pair.delta;
    laneGames += pair.games;
    if (pair.delta <= HARD_COUNTER_DELTA && pair.confidence === 'high') {
      hardCounteredBy = { championId: opponent.championId, delta: pair.delta };
    }
  }
  const deltaVsLane = probabilitySum > 0 && laneGames > 0 ? weightedLane / probabilitySum : null;

  // Enemies.
  let weightSum = 0;
  let enemiesSum = 0;
  const enemyGains: ChampionDelta[] = [];
  for (const enemy of context.enemies) {
    const weight = (1 - enemy.laneProbability) * (enemy.role === 'jungle' && role !== 'jungle' ? ENEMY_JUNGLER_WEIGHT : 1);
    weightSum += weight;
    const pair = index.pair('cross', championId, role, enemy.championId, enemy.role);
    if (!pair) continue;
    enemiesSum += weight * pair.delta;
    enemyGains.push({ championId: enemy.championId, delta: pair.delta });
  }
  const enemiesValue = weightSum > 0 ? enemiesSum / weightSum : 0;
  // Array.prototype.sort is stable: equal deltas keep the enemies' order.
  enemyGains.sort((x, y) => y.delta - x.delta);

  // Synergy.
  let synergySum = 0;
  let bestSynergy: ChampionDelta | null = null;
  for (const ally of context.allies) {
    const pair = index.pair('synergy', championId, role, ally.championId, ally.role);
    if (!pair) continue;
    synergySum += pair.delta;
    if (bestSynergy === null || pair.delta > bestSynergy.delta) bestSynergy = { championId: ally.championId, delta: pair.delta };
  }
  const synergyValue = context.allies.length > 0 ? synergySum / context.allies.length : 0;

  // Composition.
  const allyTraits: ChampionTraits[] = [];
  for (const ally of context.allies) {
    const t = context.traits.get(ally.championId);
    if (t) allyTraits.push(t);
  }
  const fit = compositionFit(context.traits.get(championId), allyTraits);

  // Comfort.
  const comfort = context.profile?.pool.find((e) => e.championId === championId && e.role === role) ?? null;
  const comfortValue = (comfort ? comfort.comfort : 0) * COMFORT_SCALE;

  const breakdown: ScoreBreakdown = {
    meta: w.meta * metaFactor * margin,
    lane: w.lane * metaFactor * weightedLane,
    enemies: w.enemies * enemiesValue,
    synergy: w.synergy * synergyValue,
    composition: w.composition * fit.score,
    comfort: w.comfort * poolFactor * comfortValue,
    uncertainty: -(UNCERTAINTY_WEIGHT * (stat.ciHigh - stat.ciLow)),
  };
  const score =
    0 +
    breakdown.meta +
    breakdown.lane +
    breakdown.enemies +
    breakdown.synergy +
    breakdown.composition +
    breakdown.comfort +
    breakdown.uncertainty;

  return {
    stat,
    score,
    breakdown,
    deltaVsLane,
    laneGames,
    hardCounteredBy,
    enemyGains,
    bestSynergy,
    gap: fit.gap,
    comfort,
  };
}

export function buildReasons(candidate: CandidateScore, context: DraftContext, caveats: readonly Reason[] = []): Reason[] {
  const weighted: { reason: Reason; weight: number }[] = [];
  let hardCounter: Reason | null = null;
  const { breakdown, stat } = candidate;

  if (candidate.hardCounteredBy) {
    // Always first, whatever the others weigh.
    hardCounter = {
      code: 'LANE_HARD_COUNTER',
      params: { opponent: candidate.hardCounteredBy.championId, delta: candidate.hardCounteredBy.delta },
    };
  } else {
    const first = context.laneOpponents[0];
    if (first && candidate.deltaVsLane !== null && Math.abs(candidate.deltaVsLane) >= REASON_THRESHOLD) {
      weighted.push({
        reason: {
          code: 'LANE_ADVANTAGE',
          params: { opponent: first.championId, delta: candidate.deltaVsLane, games: candidate.laneGames },
        },
        weight: Math.abs(breakdown.lane),
      });
    }
  }

  const gains = candidate.enemyGains.filter((g) => g.delta >= REASON_THRESHOLD);
  const firstGain = gains[0];
  if (firstGain) {
    weighted.push({
      reason: { code: 'TEAM_ADVANTAGE', params: { first: firstGain.championId, second: gains[1]?.championId ?? 0 } },
      weight: Math.abs(breakdown.enemies),
    });
  }

  if (candidate.bestSynergy && candidate.bestSynergy.delta >= REASON_THRESHOLD) {
    weighted.push({
      reason: { code: 'SYNERGY', params: { ally: candidate.bestSynergy.championId, delta: candidate.bestSynergy.delta } },
      weight: Math.abs(breakdown.synergy),
    });
  }

  if (candidate.gap) {
    weighted.push({ reason: { code: candidate.gap, params: {} }, weight: Math.abs(breakdown.composition) });
  }

  if (candidate.comfort) {
    const entry = candidate.comfort;
    weighted.push({
      reason: {
        code: 'COMFORT',
        params: { rank: entry.rank, winrate: entry.games === 0 ? 0 : entry.wins / entry.games, games: entry.games },
      },
      weight: breakdown.comfort,
    });
  }

  if (stat.winrate - 0.5 >= REASON_THRESHOLD) {
    weighted.push({
      reason: { code: 'META_STRONG', params: { winrate: stat.winrate, tier: stat.tierUsed } },
      weight: breakdown.meta,
    });
  }

  const allCaveats: Reason[] = [...caveats];
  if (stat.confidence === 'low' || stat.confidence === 'medium') {
    allCaveats.push({ code: 'LOW_SAMPLE', params: { games: stat.games } });
  }

  // Stable sort: equal weights keep the collection order.
  weighted.sort((x, y) => y.weight - x.weight);

  const out: Reason[] = [];
  if (hardCounter) out.push(hardCounter);
  out.push(...allCaveats, ...weighted.map((w) => w.reason));
  return out.slice(0, MAX_REASONS);
}

export function toSuggestion(candidate: CandidateScore, reasons: Reason[], score: number = candidate.score): Suggestion {
  const { stat } = candidate;
  return {
    championId: stat.championId,
    role: stat.role,
    score,
    breakdown: candidate.breakdown,
    winrate: stat.winrate,
    ci: [stat.ciLow, stat.ciHigh],
    games: stat.games,
    confidence: stat.confidence,
    deltaVsLane: candidate.deltaVsLane,
    reasons,
  };
}

/** The order of every suggestion list: ranking score descending, then champion id ascending. */
export function compareSuggestions(a: { score: number; championId: number }, b: { score: number; championId: number }): number {
  if (a.score !== b.score) return b.score > a.score ? 1 : -1;
  return a.championId - b.championId;
}
