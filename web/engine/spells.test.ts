import { describe, expect, it } from 'vitest';
import { setupRow } from '../test-support/bundle-rows';
import { staticFixtures } from '../test-support/bundle-generator';
import { buildSpells, isValidSpellPair, spellDisplayOrder } from './spells';
import type { Role, SetupRow } from './types';

const { spells } = staticFixtures();

describe('isValidSpellPair', () => {
  it.each<[number[], Role, boolean]>([
    [[4, 14], 'middle', true],
    [[14, 4], 'middle', true],
    [[4, 12], 'top', true],
    [[4, 11], 'jungle', true],
    [[4, 14], 'jungle', false], // a jungler needs Smite
    [[4, 11], 'middle', false], // nobody else takes it
    [[4, 4], 'middle', false],
    [[4], 'middle', false],
    [[4, 14, 7], 'middle', false],
    [[4, 13], 'middle', false], // Clarity: not in the normal game
    [[4, 99], 'middle', false], // no such spell
    [[4, Number.NaN], 'middle', false],
  ])('%j as %s: %s', (ids, role, expected) => {
    expect(isValidSpellPair(ids, role, spells)).toBe(expected);
  });
});

describe('spellDisplayOrder', () => {
  it.each<[[number, number], string, [number, number]]>([
    [[14, 4], 'D', [4, 14]],
    [[4, 14], 'D', [4, 14]],
    [[4, 14], 'F', [14, 4]],
    [[14, 4], 'F', [14, 4]],
    [[12, 14], 'D', [12, 14]],
    [[12, 14], 'F', [12, 14]],
  ])('%j on key %s', (pair, key, expected) => {
    expect(spellDisplayOrder(pair, key)).toEqual(expected);
  });
});

describe('buildSpells', () => {
  const general = (value: string, games: number, wr: number): SetupRow =>
    setupRow(1, 'middle', 'spells', value, games, { smoothed_wr: wr });
  const vs = (value: string, games: number, wr: number): SetupRow =>
    setupRow(1, 'middle', 'spells', value, games, {
      smoothed_wr: wr,
      context_kind: 'lane_opponent',
      context_value: '7',
      ci_low: wr - 0.01,
      ci_high: wr + 0.01,
    });
  const build = (rows: SetupRow[], role: Role = 'middle', laneOpponentId: number | null = 7) =>
    buildSpells({ rows, championGames: 10000 }, { role, laneOpponentId }, spells);

  it('takes the best valid pair and names the new spell of the alternative', () => {
    const choice = build([general('4,11', 9000, 0.6), general('4,14', 6000, 0.51), general('4,12', 700, 0.5), vs('4,12', 1500, 0.54)]);
    expect(choice?.standard).toEqual({
      spellIds: [4, 14],
      winrate: 0.51,
      games: 6000,
      confidence: 'medium',
      reasons: [{ code: 'SPELLS_STANDARD', params: { winrate: 0.51, games: 6000 } }],
    });
    expect(choice?.vsOpponent?.spellIds).toEqual([4, 12]);
    expect(choice?.vsOpponent?.confidence).toBe('high');
    expect(choice?.vsOpponent?.reasons).toEqual([
      { code: 'SPELLS_ALT', params: { spell: 12, opponent: 7, delta: 0.54 - 0.51, games: 1500 } },
    ]);
    expect(build([general('4,14', 6000, 0.51), vs('4,12', 1500, 0.54)], 'middle', null)?.vsOpponent).toBeNull();
  });

  it('names the first spell when the alternative is the standard pair reversed', () => {
    const choice = build([general('4,14', 6000, 0.51), vs('14,4', 1500, 0.54)]);
    expect(choice?.vsOpponent?.spellIds).toEqual([14, 4]);
    expect(choice?.vsOpponent?.reasons[0]?.params.spell).toBe(14);
  });

  it('gives no spells when the role has no valid pair', () => {
    expect(build([general('4,14', 6000, 0.51)], 'jungle')).toBeNull();
    expect(build([general('4,11', 6000, 0.51)], 'middle')).toBeNull();
    expect(build([general('4,11', 6000, 0.51)], 'jungle')?.standard.spellIds).toEqual([4, 11]);
  });
});
