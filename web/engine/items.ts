import { SITUATIONAL_LIMIT } from './setup-constants';
import {
  bestSetupRow,
  compareSetupRows,
  contextAlternative,
  readId,
  rowConfidence,
  rowStats,
  splitIds,
  type ContextAlternative,
  type SetupRowSet,
  type SetupStats,
} from './setup-rows';
import type { Confidence, Reason, SetupRow, TraitsMap } from './types';
import { bucketSources, type EnemyBucket } from './enemy-buckets';
import type { ItemRules } from './item-rules';
import type { SetupInput } from './setup-input';

export interface SituationalItem {
  itemId: number;
  bucket: EnemyBucket;
  sourceChampionIds: number[];
  /** The row's win rate minus the champion's own. */
  delta: number;
  winrate: number;
  games: number;
  confidence: Confidence;
  reasons: Reason[];
}

export interface ItemSetup extends SetupStats {
  start: number[];
  boots: number | null;
  /** Set only when the boots were exchanged for the enemy profile: the general choice. */
  standardBoots: number | null;
  core: number[];
  situational: SituationalItem[];
}

export function buildItems(
  set: SetupRowSet,
  input: Pick<SetupInput, 'enemyChampionIds'>,
  rules: ItemRules,
  buckets: readonly EnemyBucket[],
  traits: TraitsMap,
  championWinrate: number,
): ItemSetup | null {
  const startRow = bestSetupRow(set, 'start', (value) => {
    const ids = splitIds(value, ',');
    return ids.length > 0 && ids.every((id) => rules.available(id));
  });
  const bootsRow = bestSetupRow(set, 'boots', (value) => rules.isBoots(readId(value)));
  const coreRow = bestSetupRow(set, 'core', (value) => {
    const ids = splitIds(value, '>');
    return ids.length > 0 && ids.every((id, i) => rules.isBuildItem(id) && rules.compatible(id, ids.slice(0, i)));
  });

  let core: number[];
  let firstItemRow: SetupRow | null = null;
  if (coreRow !== null) {
    core = splitIds(coreRow.setup_value, '>');
  } else {
    // No whole core measured: assemble it from the first, second and third item rows.
    core = [];
    for (const kind of ['item1', 'item2', 'item3']) {
      const row = bestSetupRow(set, kind, (value) => {
        const id = readId(value);
        return rules.isBuildItem(id) && rules.compatible(id, core);
      });
      if (row === null) continue;
      core.push(readId(row.setup_value));
      firstItemRow ??= row;
    }
  }

  const leadRow = coreRow ?? firstItemRow ?? bootsRow ?? startRow;
  if (leadRow === null) return null;
  const start = startRow === null ? [] : splitIds(startRow.setup_value, ',');

  const situational = chooseSituational(set, input.enemyChampionIds, rules, buckets, traits, championWinrate, start, core);

  let boots: number | null = null;
  let standardBoots: number | null = null;
  let bootsReason: Reason | null = null;
  if (bootsRow !== null) {
    boots = readId(bootsRow.setup_value);
    let winner: { bucket: EnemyBucket; alternative: ContextAlternative } | null = null;
    for (const bucket of buckets) {
      const alternative = contextAlternative(set, 'situational', 'enemy_bucket', bucket, bootsRow, (value) =>
        rules.isBoots(readId(value)),
      );
      if (alternative === null) continue;
      if (winner === null || alternative.row.smoothed_wr > winner.alternative.row.smoothed_wr) {
        winner = { bucket, alternative };
      }
    }
    if (winner !== null) {
      standardBoots = boots;
      boots = readId(winner.alternative.row.setup_value);
      bootsReason = {
        code: 'BOOTS_CONTEXT',
        params: {
          boots,
          count: bucketSources(winner.bucket, input.enemyChampionIds, traits).length,
          bucket: winner.bucket,
        },
      };
    }
  }

  const reasons: Reason[] = [];
  if (coreRow !== null) {
    reasons.push({ code: 'ITEM_CORE', params: { winrate: coreRow.smoothed_wr, games: coreRow.games } });
  }
  if (bootsReason !== null) reasons.push(bootsReason);

  return { start, boots, standardBoots, core, situational, ...rowStats(leadRow, reasons) };
}

function chooseSituational(
  set: SetupRowSet,
  enemyIds: readonly number[],
  rules: ItemRules,
  buckets: readonly EnemyBucket[],
  traits: TraitsMap,
  championWinrate: number,
  start: readonly number[],
  core: readonly number[],
): SituationalItem[] {
  if (buckets.length === 0) return [];
  const active = buckets as readonly string[];
  const candidates = set.rows
    .filter(
      (row) =>
        row.context_kind === 'enemy_bucket' && row.setup_kind === 'situational' && active.includes(row.context_value),
    )
    .sort(compareSetupRows);
  const taken = [...core];
  const chosen: SituationalItem[] = [];
  for (const row of candidates) {
    if (chosen.length >= SITUATIONAL_LIMIT) break;
    const itemId = readId(row.setup_value);
    if (!rules.isBuildItem(itemId) || start.includes(itemId) || !rules.compatible(itemId, taken)) continue;
    const confidence = rowConfidence(row);
    if (confidence === 'insufficient') continue;
    const bucket = row.context_value as EnemyBucket;
    const delta = row.smoothed_wr - championWinrate;
    chosen.push({
      itemId,
      bucket,
      sourceChampionIds: bucketSources(bucket, enemyIds, traits),
      delta,
      winrate: row.smoothed_wr,
      games: row.games,
      confidence,
      reasons: [{ code: 'ITEM_SITUATIONAL', params: { bucket, item: itemId, delta, games: row.games } }],
    });
    taken.push(itemId);
  }
  return chosen;
}
