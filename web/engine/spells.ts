import { FLASH_SPELL_ID, SMITE_SPELL_ID } from './setup-constants';
import { bestSetupRow, contextAlternative, readId, rowStats, splitIds, type SetupRowSet, type SetupStats } from './setup-rows';
import type { Role } from './types';
import type { SetupInput } from './setup-input';

/** A summoner spell of the static data: `key` is its numeric id as decimal text. */
export interface SummonerSpellEntry {
  key: string;
  modes: readonly string[];
}

export type SummonerSpells = Readonly<Record<string, SummonerSpellEntry>>;

export interface SpellSetup extends SetupStats {
  spellIds: number[];
}

export interface SpellChoice {
  standard: SpellSetup;
  vsOpponent: SpellSetup | null;
}

function isClassicSpell(id: number, spells: SummonerSpells): boolean {
  for (const entry of Object.values(spells)) {
    if (readId(entry.key) === id && entry.modes.includes('CLASSIC')) return true;
  }
  return false;
}

/** Two different spells of the normal game, with Smite exactly in the jungle. */
export function isValidSpellPair(ids: readonly number[], role: Role, spells: SummonerSpells): boolean {
  if (ids.length !== 2) return false;
  const [a, b] = ids as [number, number];
  if (a === b) return false;
  if (!isClassicSpell(a, spells) || !isClassicSpell(b, spells)) return false;
  const hasSmite = a === SMITE_SPELL_ID || b === SMITE_SPELL_ID;
  return hasSmite === (role === 'jungle');
}

export function buildSpells(
  set: SetupRowSet,
  input: Pick<SetupInput, 'role' | 'laneOpponentId'>,
  spells: SummonerSpells,
): SpellChoice | null {
  const isValid = (value: string): boolean => isValidSpellPair(splitIds(value, ','), input.role, spells);
  const standardRow = bestSetupRow(set, 'spells', isValid);
  if (standardRow === null) return null;
  const standardIds = splitIds(standardRow.setup_value, ',');
  const standard: SpellSetup = {
    spellIds: standardIds,
    ...rowStats(standardRow, [
      { code: 'SPELLS_STANDARD', params: { winrate: standardRow.smoothed_wr, games: standardRow.games } },
    ]),
  };
  let vsOpponent: SpellSetup | null = null;
  if (input.laneOpponentId !== null) {
    const opponent = input.laneOpponentId;
    const alternative = contextAlternative(set, 'spells', 'lane_opponent', String(opponent), standardRow, isValid);
    if (alternative !== null) {
      const alt = alternative.row;
      const altIds = splitIds(alt.setup_value, ',');
      // Values differing only in order are different values; then the first spell is named.
      const spell = altIds.find((id) => !standardIds.includes(id)) ?? (altIds[0] as number);
      vsOpponent = {
        spellIds: altIds,
        ...rowStats(alt, [
          {
            code: 'SPELLS_ALT',
            params: { spell, opponent, delta: alt.smoothed_wr - alternative.reference, games: alt.games },
          },
        ]),
      };
    }
  }
  return { standard, vsOpponent };
}

/** The pair in key order [on D, on F], with Flash on the player's Flash key. */
export function spellDisplayOrder(ids: readonly [number, number] | readonly number[], flashKey: string): [number, number] {
  const first = ids[0] as number;
  const second = ids[1] as number;
  if (first !== FLASH_SPELL_ID && second !== FLASH_SPELL_ID) return [first, second];
  const other = first === FLASH_SPELL_ID ? second : first;
  return flashKey === 'D' ? [FLASH_SPELL_ID, other] : [other, FLASH_SPELL_ID];
}
