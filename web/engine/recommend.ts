// The engine's entry point for champion select: roles, lane opponent, pick lists, bans and both
// teams' compositions from one draft.

import { inferEnemyRoles, mainRole } from './enemy-roles';
import { generatedAt } from './generated-at';
import { buildLists, suggestBans } from './lists';
import type { Role } from './roles';
import { teamComposition } from './traits';
import type {
  ContextAlly,
  ContextEnemy,
  Draft,
  DraftRecommendation,
  EngineProfile,
  EnemyRole,
  LaneOpponent,
  ProfileSource,
  RecommendOptions,
  StatsIndex,
  SuggestionLists,
  TraitsMap,
} from './types';

/** Lowest probability of playing the player's role for an enemy to count as a lane opponent. */
export const LANE_OPPONENT_MIN_PROBABILITY = 0.15;
/** The player's setting when none is given. */
export const DEFAULT_META_VS_POOL = 0.5;

const EMPTY_TRAITS: TraitsMap = new Map();

export function recommendDraft(draft: Draft, index: StatsIndex, options: RecommendOptions = {}): DraftRecommendation {
  const traits = options.traits ?? EMPTY_TRAITS;
  const available = options.available ?? null;
  const profile = options.profile ?? null;
  const metaVsPool =
    options.metaVsPool === undefined || !Number.isFinite(options.metaVsPool) ? DEFAULT_META_VS_POOL : options.metaVsPool;

  // 1, 2: role and enemy roles.
  const role: Role | null = draft.localPlayer.assignedPosition;
  const enemyIds: number[] = [];
  for (const enemy of draft.enemies) if (enemy.championId !== null) enemyIds.push(enemy.championId);
  const inference = inferEnemyRoles(enemyIds, index);

  // 3: allies with a champion, with their role.
  const allies: ContextAlly[] = [];
  for (const ally of draft.allies) {
    if (ally.championId === null) continue;
    allies.push({ championId: ally.championId, role: ally.assignedPosition ?? mainRole(ally.championId, index) });
  }

  // 4: what nobody may pick or ban.
  const unavailable = new Set<number>();
  for (const id of draft.bans.ally) unavailable.add(id);
  for (const id of draft.bans.enemy) unavailable.add(id);
  for (const ally of allies) unavailable.add(ally.championId);
  for (const id of enemyIds) unavailable.add(id);
  for (const ally of draft.allies) if (ally.hoverChampionId !== null) unavailable.add(ally.hoverChampionId);

  // 5, 6: lane opponents.
  const laneOpponents: LaneOpponent[] = [];
  if (role !== null) {
    for (const entry of inference.assignment) {
      const probability = inference.marginals.get(entry.championId)?.[role] ?? 0;
      if (probability >= LANE_OPPONENT_MIN_PROBABILITY) laneOpponents.push({ championId: entry.championId, probability });
    }
    laneOpponents.sort((a, b) =>
      a.probability !== b.probability ? (b.probability > a.probability ? 1 : -1) : a.championId - b.championId,
    );
  }
  const first = laneOpponents[0];
  const laneOpponent: EnemyRole | null =
    role !== null && first ? { championId: first.championId, role, probability: first.probability } : null;

  // 7, 8: flags.
  const autofill = profile !== null && role !== null && profile.mainRoles.length > 0 && !profile.mainRoles.includes(role);
  const lastPick =
    draft.allies.length > 0 &&
    draft.allies.every((a) => a.championId !== null) &&
    draft.enemies.length > 0 &&
    draft.enemies.every((e) => e.championId !== null);

  // 9: pick lists.
  let lists: SuggestionLists = { pool: [], counters: [], safe: [] };
  if (role !== null) {
    const enemies: ContextEnemy[] = inference.assignment.map((entry) => ({
      championId: entry.championId,
      role: entry.role,
      laneProbability: inference.marginals.get(entry.championId)?.[role] ?? 0,
    }));
    lists = buildLists(index, {
      role,
      laneOpponents,
      enemies,
      allies,
      unavailable,
      available,
      profile,
      traits,
      metaVsPool,
      autofill,
    });
  }

  // 10: bans, with or without a role.
  const bans = suggestBans(index, {
    role,
    myChampion: draft.localPlayer.championId ?? draft.localPlayer.hoverChampionId ?? null,
    excluded: unavailable,
  });

  // 11: compositions.
  const allyIds = allies.map((a) => a.championId);
  if (draft.localPlayer.championId !== null) allyIds.push(draft.localPlayer.championId);
  const composition = { ally: teamComposition(allyIds, traits), enemy: teamComposition(enemyIds, traits) };

  // 12: meta.
  return {
    meta: {
      patch: index.patch,
      aggregateVersion: index.version,
      tierRequested: index.tierRequested,
      role,
      autofill,
      lastPick,
      generatedAt: generatedAt(options.now),
    },
    enemyRoles: inference.assignment,
    laneOpponent,
    lists,
    bans,
    composition,
  };
}

export function toEngineProfile(profile: ProfileSource): EngineProfile {
  const mainRoles: Role[] = [];
  if (profile.roles.main !== null) mainRoles.push(profile.roles.main);
  if (profile.roles.secondary !== null) mainRoles.push(profile.roles.secondary);
  return {
    pool: profile.pool.map((e) => ({
      championId: e.championId,
      role: e.role,
      comfort: e.comfort,
      games: e.games,
      wins: e.wins,
      rank: e.rank,
    })),
    mainRoles,
  };
}
