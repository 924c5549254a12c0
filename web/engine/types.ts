// Shared records of the draft engine. Plain data only: the interface validates everything it
// hands in, so these types describe values that are already known to be well formed.

import type { Role } from './roles';

export { ROLES, isRole } from './roles';
export type { Role } from './roles';

/** Rank-tier buckets, single buckets first, then the combined ones. */
export const TIER_BUCKETS = [
  'iron_bronze',
  'silver',
  'gold',
  'platinum',
  'emerald',
  'diamond',
  'master_plus',
  'all',
  'emerald_plus',
  'diamond_plus',
] as const;
export type TierBucket = (typeof TIER_BUCKETS)[number];

export const CONFIDENCES = ['high', 'medium', 'low', 'insufficient'] as const;
export type Confidence = (typeof CONFIDENCES)[number];

export const MATCHUP_KINDS = ['lane', 'cross', 'synergy'] as const;
export type MatchupKind = (typeof MATCHUP_KINDS)[number];

// ---------------------------------------------------------------------------------------------
// Statistics bundle (row keys are snake_case as the bundle writes them)

export interface BundleMeta {
  version: number;
  patch: string;
  publicPatch: string;
  builtAt: string;
  platform: string;
  tier: TierBucket;
  fallbackChain: readonly TierBucket[];
  matchesByBucket: Readonly<Record<string, number>>;
}

export interface ChampionRoleRow {
  tier_bucket: TierBucket;
  champion_id: number;
  team_position: Role;
  wins: number;
  picks_share: number;
  ban_share: number;
  games: number;
  smoothed_wr: number;
  ci_low: number;
  ci_high: number;
}

export interface MatchupRow {
  tier_bucket: TierBucket;
  kind: MatchupKind;
  champ_a: number;
  role_a: Role;
  champ_b: number;
  role_b: Role;
  wins_a: number;
  delta: number;
  gold_diff_15: number | null;
  games: number;
  smoothed_wr: number;
  ci_low: number;
  ci_high: number;
}

export type SetupContextKind = 'none' | 'lane_opponent' | 'enemy_bucket';

export interface SetupRow {
  tier_bucket: TierBucket;
  champion_id: number;
  team_position: Role;
  context_kind: SetupContextKind;
  context_value: string;
  setup_kind: string;
  setup_value: string;
  wins: number;
  games: number;
  smoothed_wr: number;
  ci_low: number;
  ci_high: number;
}

export interface StatsBundle {
  meta: BundleMeta;
  championRoles: readonly ChampionRoleRow[];
  matchups: readonly MatchupRow[];
  setups: readonly SetupRow[];
}

// ---------------------------------------------------------------------------------------------
// Statistics index

/** Every row kind that the bucket choice can pick carries its games. */
export interface RowWithGames {
  games: number;
  smoothed_wr: number;
  ci_low: number;
  ci_high: number;
}

export interface StatsBase {
  games: number;
  winrate: number;
  ciLow: number;
  ciHigh: number;
  confidence: Confidence;
  tierUsed: TierBucket;
}

export interface RoleStats extends StatsBase {
  championId: number;
  role: Role;
  pickRate: number;
  banRate: number;
}

export interface PairStats extends StatsBase {
  delta: number;
}

export interface SetupRows {
  rows: readonly SetupRow[];
  tier: TierBucket;
  championGames: number;
  championWinrate: number;
}

/** One bucket's rows, filed for direct lookup. Keys come from `roleKey` and `pairKey`. */
export interface TierTable {
  matches: number;
  championRoles: ReadonlyMap<number | string, ChampionRoleRow>;
  pairs: ReadonlyMap<number | string, MatchupRow>;
  laneByChampion: ReadonlyMap<number | string, readonly MatchupRow[]>;
  setups: ReadonlyMap<number | string, readonly SetupRow[]>;
}

export interface PickResult<T> {
  row: T;
  tier: TierBucket;
}

export interface StatsIndex {
  readonly patch: string;
  readonly version: number;
  readonly tierRequested: TierBucket;
  readonly chain: readonly TierBucket[];
  readonly tiers: ReadonlyMap<TierBucket, TierTable>;
  /** The bucket choice shared by `championRole`, `pair` and `setupRows`. */
  pick<T extends { games: number }>(select: (table: TierTable) => T | undefined): PickResult<T> | undefined;
  championRole(championId: number, role: Role): RoleStats | undefined;
  pair(kind: MatchupKind, a: number, roleA: Role, b: number, roleB: Role): PairStats | undefined;
  laneMatchups(championId: number, role: Role): PairStats[];
  setupRows(championId: number, role: Role): SetupRows | undefined;
  roleDistribution(championId: number): Record<Role, number>;
  candidates(role: Role): number[];
  championPickRates(): Map<number, number>;
}

// ---------------------------------------------------------------------------------------------
// Champion traits and composition

/** One champion of the static champion data, as far as the engine reads it. */
export interface ChampionEntry {
  key: string;
  tags: readonly string[];
  info: { attack: number; defense: number; magic: number; difficulty?: number };
}

export interface DamageShares {
  physical: number;
  magic: number;
  true: number;
}

export interface ChampionTraits {
  damage: DamageShares;
  frontline: number;
  engage: number;
  cc: number;
  /** True only for traits supplied as hand-reviewed; derived traits are never reviewed. */
  reviewed: boolean;
}

export type TraitsMap = ReadonlyMap<number, ChampionTraits>;

export const COMPOSITION_ALERTS = ['MOSTLY_PHYSICAL', 'MOSTLY_MAGIC', 'NO_FRONTLINE', 'NO_ENGAGE'] as const;
export type CompositionAlert = (typeof COMPOSITION_ALERTS)[number];

export interface TeamComposition {
  damage: DamageShares;
  frontline: number;
  engage: number;
  cc: number;
  alerts: CompositionAlert[];
}

export type CompositionGap = 'FILLS_GAP_MAGIC' | 'FILLS_GAP_PHYSICAL' | 'FILLS_GAP_FRONTLINE' | 'FILLS_GAP_ENGAGE';

export interface CompositionFit {
  score: number;
  gap: CompositionGap | null;
}

// ---------------------------------------------------------------------------------------------
// Enemy roles

export interface EnemyRole {
  championId: number;
  role: Role;
  probability: number;
}

export interface EnemyRoleInference {
  assignment: EnemyRole[];
  marginals: Map<number, Record<Role, number>>;
}

// ---------------------------------------------------------------------------------------------
// Reasons

/** Every reason code, in their fixed order; the setup builder and the server use the same set. */
export const REASON_CODES = [
  'LANE_ADVANTAGE',
  'LANE_HARD_COUNTER',
  'TEAM_ADVANTAGE',
  'SYNERGY',
  'FILLS_GAP_MAGIC',
  'FILLS_GAP_PHYSICAL',
  'FILLS_GAP_FRONTLINE',
  'FILLS_GAP_ENGAGE',
  'COMFORT',
  'META_STRONG',
  'SAFE_BLIND',
  'LOW_EXPERIENCE',
  'LOW_SAMPLE',
  'PATCH_CHANGED',
  'BAN_COUNTERS_YOU',
  'BAN_META_THREAT',
  'RUNES_STANDARD',
  'RUNES_VS_OPPONENT',
  'SPELLS_STANDARD',
  'SPELLS_ALT',
  'SKILL_MAX',
  'SKILL_FIRST',
  'ITEM_CORE',
  'ITEM_SITUATIONAL',
  'BOOTS_CONTEXT',
  'PLAN_LANE_AHEAD',
  'PLAN_LANE_BEHIND',
  'PLAN_LANE_EVEN',
  'PLAN_TEAMFIGHT',
  'PLAN_PEEL',
  'PLAN_ENEMY_DAMAGE',
  'PLAN_KEY_ITEM',
] as const;
export type ReasonCode = (typeof REASON_CODES)[number];

export type ReasonParams = Record<string, number | string>;

export interface Reason {
  code: ReasonCode;
  params: ReasonParams;
}

// ---------------------------------------------------------------------------------------------
// Profile

export interface EnginePoolEntry {
  championId: number;
  role: Role;
  comfort: number;
  games: number;
  wins: number;
  rank: number;
}

export interface EngineProfile {
  pool: readonly EnginePoolEntry[];
  mainRoles: readonly Role[];
}

/** What `toEngineProfile` reads of the server's profile; further fields are ignored. */
export interface ProfileSource {
  roles: { main: Role | null; secondary: Role | null };
  pool: readonly EnginePoolEntry[];
}

// ---------------------------------------------------------------------------------------------
// Draft (the fields of the normalised champion-select state that the engine reads)

export interface DraftLocalPlayer {
  assignedPosition: Role | null;
  championId: number | null;
  hoverChampionId: number | null;
}

export interface DraftAlly {
  championId: number | null;
  hoverChampionId: number | null;
  assignedPosition: Role | null;
}

export interface DraftEnemy {
  championId: number | null;
}

export interface Draft {
  localPlayer: DraftLocalPlayer;
  allies: readonly DraftAlly[];
  enemies: readonly DraftEnemy[];
  bans: { ally: readonly number[]; enemy: readonly number[] };
}

// ---------------------------------------------------------------------------------------------
// Scoring, lists, bans

export interface LaneOpponent {
  championId: number;
  probability: number;
}

export interface ContextEnemy {
  championId: number;
  role: Role;
  laneProbability: number;
}

export interface ContextAlly {
  championId: number;
  role: Role;
}

export interface DraftContext {
  role: Role;
  laneOpponents: readonly LaneOpponent[];
  enemies: readonly ContextEnemy[];
  allies: readonly ContextAlly[];
  unavailable: ReadonlySet<number>;
  available: ReadonlySet<number> | null;
  profile: EngineProfile | null;
  traits: TraitsMap;
  metaVsPool: number;
  autofill: boolean;
}

export interface ScoreBreakdown {
  meta: number;
  lane: number;
  enemies: number;
  synergy: number;
  composition: number;
  comfort: number;
  uncertainty: number;
}

export interface ChampionDelta {
  championId: number;
  delta: number;
}

export interface CandidateScore {
  stat: RoleStats;
  score: number;
  breakdown: ScoreBreakdown;
  deltaVsLane: number | null;
  laneGames: number;
  hardCounteredBy: ChampionDelta | null;
  enemyGains: ChampionDelta[];
  bestSynergy: ChampionDelta | null;
  gap: CompositionGap | null;
  comfort: EnginePoolEntry | null;
}

export interface Suggestion {
  championId: number;
  role: Role;
  score: number;
  breakdown: ScoreBreakdown;
  winrate: number;
  ci: [number, number];
  games: number;
  confidence: Confidence;
  deltaVsLane: number | null;
  reasons: Reason[];
}

export interface SuggestionLists {
  pool: Suggestion[];
  counters: Suggestion[];
  safe: Suggestion[];
}

export interface BanSuggestion {
  championId: number;
  score: number;
  reasons: Reason[];
}

export interface BanContext {
  role: Role | null;
  myChampion: number | null;
  excluded: ReadonlySet<number>;
}

export interface SafeScore {
  score: number;
  hardCounters: number;
}

// ---------------------------------------------------------------------------------------------
// Recommendation

export interface RecommendOptions {
  traits?: TraitsMap;
  available?: ReadonlySet<number> | null;
  profile?: EngineProfile | null;
  metaVsPool?: number;
  /** Accepted for the interface's sake; the engine gives it no meaning. */
  changedChampions?: ReadonlySet<number>;
  /** Time stamped into `generatedAt`; the current time when absent. */
  now?: Date | number;
}

export interface DraftRecommendationMeta {
  patch: string;
  aggregateVersion: number;
  tierRequested: TierBucket;
  role: Role | null;
  autofill: boolean;
  lastPick: boolean;
  generatedAt: string;
}

export interface DraftRecommendation {
  meta: DraftRecommendationMeta;
  enemyRoles: EnemyRole[];
  laneOpponent: EnemyRole | null;
  lists: SuggestionLists;
  bans: BanSuggestion[];
  composition: { ally: TeamComposition; enemy: TeamComposition };
}
