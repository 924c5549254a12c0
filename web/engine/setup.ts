import { SETUP_OPPONENT_MIN_PROBABILITY } from './setup-constants';
import type { Draft, Role, StatsIndex, TierBucket, TraitsMap } from './types';
import { inferEnemyRoles, mainRole } from './enemy-roles';
import { detectEnemyBuckets, type EnemyBucket } from './enemy-buckets';
import { generatedAt } from './generated-at';
import { buildItemRules, type ItemRules, type StaticItems } from './item-rules';
import { buildItems, type ItemSetup } from './items';
import { buildRunes, type RuneChoice, type RuneTree } from './runes';
import { buildSkills, type SkillChoice } from './skills';
import { buildSpells, type SpellChoice, type SummonerSpells } from './spells';
import type { SetupRowSet } from './setup-rows';
import type { SetupInput } from './setup-input';

export type { SetupInput } from './setup-input';

/** The static setup data of one game version. */
export interface StaticSetupData {
  runeTrees: readonly RuneTree[];
  items: StaticItems;
  spells: SummonerSpells;
}

export interface SetupOptions {
  staticData: StaticSetupData;
  traits: TraitsMap;
  /** Time stamped into `generatedAt`; the current time when absent. */
  now?: Date | number;
}

export interface SetupMeta {
  patch: string;
  aggregateVersion: number;
  tierUsed: TierBucket;
  generatedAt: string;
}

export interface Setup {
  meta: SetupMeta;
  championId: number;
  role: Role;
  laneOpponentId: number | null;
  enemyBuckets: EnemyBucket[];
  runes: RuneChoice | null;
  spells: SpellChoice | null;
  skills: SkillChoice | null;
  items: ItemSetup | null;
}

/** The locked champion's setup question, or null while nothing is locked (a hover does not count). */
export function buildSetupInput(draft: Draft, index: StatsIndex): SetupInput | null {
  const championId = draft.localPlayer.championId;
  if (championId === null) return null;
  const role = draft.localPlayer.assignedPosition ?? mainRole(championId, index);
  const enemyChampionIds: number[] = [];
  for (const enemy of draft.enemies) if (enemy.championId !== null) enemyChampionIds.push(enemy.championId);
  const { marginals } = inferEnemyRoles(enemyChampionIds, index);
  let laneOpponentId: number | null = null;
  let best = 0;
  for (const id of enemyChampionIds) {
    const probability = marginals.get(id)?.[role] ?? 0;
    if (probability < SETUP_OPPONENT_MIN_PROBABILITY) continue;
    if (laneOpponentId === null || probability > best) {
      laneOpponentId = id;
      best = probability;
    }
  }
  return { championId, role, laneOpponentId, enemyChampionIds };
}

// Item rules depend only on the item data, which stays the same for a whole game version:
// build them once per item map rather than on every setup.
const itemRulesCache = new WeakMap<object, ItemRules>();

/** The rules of an item map, built on its first use and kept while the map lives. */
export function itemRulesFor(items: StaticItems): ItemRules {
  let rules = itemRulesCache.get(items);
  if (rules === undefined) {
    rules = buildItemRules(items);
    itemRulesCache.set(items, rules);
  }
  return rules;
}

/** The full setup of the locked champion, or null when the statistics hold none for it in that role. */
export function buildSetup(index: StatsIndex, input: SetupInput, options: SetupOptions): Setup | null {
  const found = index.setupRows(input.championId, input.role);
  if (found === undefined) return null;
  const set: SetupRowSet = { rows: found.rows, championGames: found.championGames };
  const enemyBuckets = detectEnemyBuckets(input.enemyChampionIds, options.traits);
  const { staticData, traits } = options;
  return {
    meta: {
      patch: index.patch,
      aggregateVersion: index.version,
      tierUsed: found.tier,
      generatedAt: generatedAt(options.now),
    },
    championId: input.championId,
    role: input.role,
    laneOpponentId: input.laneOpponentId,
    enemyBuckets,
    runes: buildRunes(set, input, staticData.runeTrees),
    spells: buildSpells(set, input, staticData.spells),
    skills: buildSkills(set, input),
    items: buildItems(set, input, itemRulesFor(staticData.items), enemyBuckets, traits, found.championWinrate),
  };
}
