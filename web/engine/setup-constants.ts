// Every tunable number of the setup builder lives here, one name each, so the
// choices in runes, spells, skills and items read from a single table.

/** A base row counts as played from this share of the champion's games on. */
export const SETUP_MIN_PLAY_SHARE = 0.05;
/** A context alternative must beat its reference win rate by more than this. */
export const SETUP_ALT_MARGIN = 0.015;
export const FLASH_SPELL_ID = 4;
export const SMITE_SPELL_ID = 11;
/** Allowed ids of the seventh, eighth and ninth rune of a page. */
export const SHARD_ROWS: readonly (readonly number[])[] = [
  [5008, 5005, 5007],
  [5008, 5010, 5001],
  [5011, 5013, 5001],
];
export const BASIC_SKILLS = ['Q', 'W', 'E'] as const;
export type BasicSkill = (typeof BASIC_SKILLS)[number];
export const ULTIMATE_LEVELS: readonly number[] = [6, 11, 16];
/** Most points one basic skill may hold at a champion level. */
export function skillCap(level: number): number {
  return Math.min(5, Math.ceil(level / 2));
}
/** The map whose flag an item must carry to be usable (Summoner's Rift). */
export const ITEM_MAP_KEY = '11';
export const SITUATIONAL_LIMIT = 6;
/** When an enemy bucket is active, over the enemies that have traits. */
export const BUCKET_THRESHOLDS = {
  averageMagicShare: 0.55,
  averagePhysicalShare: 0.7,
  frontlineSum: 6,
  ccSum: 6,
} as const;
/** Which enemies feed an active bucket. */
export const BUCKET_SOURCE_TESTS = {
  magicShare: 0.5,
  physicalShare: 0.6,
  frontline: 2,
  cc: 2,
} as const;
/** Least role probability for an enemy to be the setup's lane opponent. */
export const SETUP_OPPONENT_MIN_PROBABILITY = 0.5;
