import { SHARD_ROWS } from './setup-constants';
import { bestSetupRow, contextAlternative, readId, rowStats, splitIds, type SetupRowSet, type SetupStats } from './setup-rows';
import type { SetupRow } from './types';
import type { SetupInput } from './setup-input';

/** A rune tree of the static data; slot 0 is the keystone slot. */
export interface RuneTree {
  id: number;
  slots: readonly { runes: readonly { id: number }[] }[];
}

export interface RunePage {
  primaryStyleId: number;
  subStyleId: number;
  perkIds: number[];
}

export interface RuneSetup extends RunePage, SetupStats {}

export interface RuneChoice {
  standard: RuneSetup;
  vsOpponent: RuneSetup | null;
}

/** Reads "primary:secondary:perk,perk,..."; missing trees read as no number. */
export function parseRunePage(text: string): RunePage {
  const pieces = text.split(':');
  const piece = (i: number): number => {
    const p = pieces[i];
    return p === undefined ? Number.NaN : readId(p);
  };
  const perks = pieces[2];
  return {
    primaryStyleId: piece(0),
    subStyleId: piece(1),
    perkIds: perks === undefined ? [] : splitIds(perks, ','),
  };
}

function slotOf(tree: RuneTree, runeId: number | undefined): number {
  return tree.slots.findIndex((slot) => slot.runes.some((rune) => rune.id === runeId));
}

export function isValidRunePage(
  primary: number,
  sub: number,
  perks: readonly number[],
  runeTrees: readonly RuneTree[],
): boolean {
  if (perks.length !== 9 || primary === sub) return false;
  const primaryTree = runeTrees.find((tree) => tree.id === primary);
  const subTree = runeTrees.find((tree) => tree.id === sub);
  if (primaryTree === undefined || subTree === undefined) return false;
  for (let i = 0; i < 4; i++) {
    if (slotOf(primaryTree, perks[i]) !== i) return false;
  }
  const a = slotOf(subTree, perks[4]);
  const b = slotOf(subTree, perks[5]);
  if (a < 1 || b < 1 || a === b) return false;
  return SHARD_ROWS.every((row, i) => row.includes(perks[6 + i] as number));
}

function isValidRunesValue(runeTrees: readonly RuneTree[]): (value: string) => boolean {
  return (value) => {
    const page = parseRunePage(value);
    return isValidRunePage(page.primaryStyleId, page.subStyleId, page.perkIds, runeTrees);
  };
}

/** The most-played general page: the chosen row's statistics go with it. */
export function buildRunes(
  set: SetupRowSet,
  input: Pick<SetupInput, 'championId' | 'role' | 'laneOpponentId'>,
  runeTrees: readonly RuneTree[],
): RuneChoice | null {
  const isValid = isValidRunesValue(runeTrees);
  const standardRow = bestSetupRow(set, 'runes', isValid);
  if (standardRow === null) return null;
  const standard: RuneSetup = {
    ...parseRunePage(standardRow.setup_value),
    ...rowStats(standardRow, [
      {
        code: 'RUNES_STANDARD',
        params: {
          champion: input.championId,
          role: input.role,
          winrate: standardRow.smoothed_wr,
          games: standardRow.games,
        },
      },
    ]),
  };
  const vsOpponent =
    input.laneOpponentId === null ? null : buildVsOpponentPage(set, input.laneOpponentId, standard, isValid);
  return { standard, vsOpponent };
}

function buildVsOpponentPage(
  set: SetupRowSet,
  opponentId: number,
  standard: RuneSetup,
  isValid: (value: string) => boolean,
): RuneSetup | null {
  const keystoneText = String(standard.perkIds[0]);
  const baseKeystone = set.rows.find(
    (row) => row.context_kind === 'none' && row.setup_kind === 'keystone' && row.setup_value === keystoneText,
  );
  if (baseKeystone === undefined) return null;
  const alternative = contextAlternative(set, 'keystone', 'lane_opponent', String(opponentId), baseKeystone, () => true);
  if (alternative === null) return null;
  const keystone = readId(alternative.row.setup_value);
  // The page is the most-played valid general page that opens with that keystone.
  let pageRow: SetupRow | null = null;
  for (const row of set.rows) {
    if (row.context_kind !== 'none' || row.setup_kind !== 'runes' || !isValid(row.setup_value)) continue;
    if (parseRunePage(row.setup_value).perkIds[0] !== keystone) continue;
    if (pageRow === null || row.games > pageRow.games) pageRow = row;
  }
  if (pageRow === null) return null;
  const alt = alternative.row;
  return {
    ...parseRunePage(pageRow.setup_value),
    ...rowStats(alt, [
      {
        code: 'RUNES_VS_OPPONENT',
        params: {
          opponent: opponentId,
          keystone,
          winrate: alt.smoothed_wr,
          baseWinrate: alternative.reference,
          games: alt.games,
        },
      },
    ]),
  };
}
