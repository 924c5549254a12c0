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
export {
  championTraits,
  buildTraits,
  teamComposition,
  compositionFit,
  ALERT_DAMAGE_SHARE,
  ALERT_MIN_CHAMPIONS,
  TRAIT_MAX,
  FRONTLINE_DEFENSE,
  FIT_LOW_MAGIC,
  FIT_HIGH_MAGIC,
  FIT_FILL_SHARE,
  FIT_PILE_ON_SHARE,
  FIT_TRAIT_MIN,
  FIT_DAMAGE_BONUS,
  FIT_PILE_ON_PENALTY,
  FIT_FRONTLINE_BONUS,
  FIT_ENGAGE_BONUS,
  FIT_MIN_ALLIES,
} from './traits';
export { rolePermutations, inferEnemyRoles, mainRole, MAX_ENEMIES } from './enemy-roles';
export {
  scoreCandidate,
  buildReasons,
  toSuggestion,
  compareSuggestions,
  ROLE_WEIGHTS,
  COMFORT_SCALE,
  UNCERTAINTY_WEIGHT,
  HARD_COUNTER_DELTA,
  ENEMY_JUNGLER_WEIGHT,
  REASON_THRESHOLD,
  HARD_COUNTER_REASON_WEIGHT,
  MAX_REASONS,
} from './scoring';
export type { RoleWeights } from './scoring';
export {
  buildLists,
  safeScore,
  suggestBans,
  LIST_SIZE,
  BAN_LIST_SIZE,
  BAN_WEIGHT,
  BAN_OWN_CHAMPION_THREAT_FACTOR,
  BAN_META_REASON_WINRATE,
  SAFE_NO_LANE_PENALTY,
  SAFE_SPREAD_PENALTY,
  SAFE_HARD_COUNTER_PENALTY,
} from './lists';
export { recommendDraft, toEngineProfile, LANE_OPPONENT_MIN_PROBABILITY, DEFAULT_META_VS_POOL } from './recommend';
// Setup builder: runes, spells, skill order, items and their assembly.
export {
  SETUP_MIN_PLAY_SHARE,
  SETUP_ALT_MARGIN,
  FLASH_SPELL_ID,
  SMITE_SPELL_ID,
  SHARD_ROWS,
  BASIC_SKILLS,
  ULTIMATE_LEVELS,
  skillCap,
  ITEM_MAP_KEY,
  SITUATIONAL_LIMIT,
  BUCKET_THRESHOLDS,
  BUCKET_SOURCE_TESTS,
  SETUP_OPPONENT_MIN_PROBABILITY,
} from './setup-constants';
export type { BasicSkill } from './setup-constants';
export { readId, splitIds, rowConfidence, compareSetupRows, rowStats, bestSetupRow, contextAlternative } from './setup-rows';
export type { SetupRowSet, SetupStats, ContextAlternative, ValueTest } from './setup-rows';
export { parseRunePage, isValidRunePage, buildRunes } from './runes';
export type { RuneTree, RunePage, RuneSetup, RuneChoice } from './runes';
export { isValidSpellPair, buildSpells, spellDisplayOrder } from './spells';
export type { SummonerSpellEntry, SummonerSpells, SpellSetup, SpellChoice } from './spells';
export { isValidSkillMax, isValidSkillStart, skillOrder, buildSkills } from './skills';
export type { SkillSetup, SkillChoice } from './skills';
export { ItemRules, buildItemRules, passiveNames } from './item-rules';
export type { ItemRule, StaticItemEntry, StaticItems } from './item-rules';
export { ENEMY_BUCKETS, detectEnemyBuckets, bucketSources } from './enemy-buckets';
export type { EnemyBucket } from './enemy-buckets';
export { buildItems } from './items';
export type { ItemSetup, SituationalItem } from './items';
export { buildSetupInput, buildSetup, itemRulesFor } from './setup';
export type { SetupInput, Setup, SetupMeta, SetupOptions, StaticSetupData } from './setup';
