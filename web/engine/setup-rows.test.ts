import { describe, expect, it } from 'vitest';
import { setupRow } from '../test-support/bundle-rows';
import type { SetupRow } from './types';
import {
  bestSetupRow,
  compareSetupRows,
  contextAlternative,
  rowConfidence,
  rowStats,
  splitIds,
  type SetupRowSet,
} from './setup-rows';

/** A general "spells" row; `name` rides in the value so a case can say which row won. */
function row(name: string, games: number, wr: number, more: Partial<SetupRow> = {}): SetupRow {
  return setupRow(1, 'middle', 'spells', name, games, { smoothed_wr: wr, ...more });
}

const anyValue = (): boolean => true;

describe('splitIds', () => {
  it.each([
    ['', ',', []],
    ['4,14', ',', [4, 14]],
    ['3006>3031>3046', '>', [3006, 3031, 3046]],
    ['1,,2', ',', [1, 0, 2]],
    ['1,x', ',', [1, Number.NaN]],
    ['-1, 2,+3,1.5,1e3,0x10', ',', [Number.NaN, Number.NaN, Number.NaN, Number.NaN, Number.NaN, Number.NaN]],
    ['007', ',', [7]],
  ])('reads %j split at %j', (text, separator, expected) => {
    expect(splitIds(text, separator)).toEqual(expected);
  });
});

describe('row order and statistics', () => {
  it('orders by win rate, then games, and keeps equal rows in place', () => {
    const rows = [row('a', 100, 0.5), row('b', 300, 0.5), row('c', 10, 0.6), row('d', 100, 0.5)];
    expect([...rows].sort(compareSetupRows).map((r) => r.setup_value)).toEqual(['c', 'b', 'a', 'd']);
  });

  it('rates rows with the index rule and cuts reasons to three', () => {
    expect(rowConfidence(row('x', 1000, 0.5, { ci_low: 0.49, ci_high: 0.52 }))).toBe('high');
    expect(rowConfidence(row('x', 1000, 0.5, { ci_low: 0.48, ci_high: 0.53 }))).toBe('medium');
    expect(rowConfidence(row('x', 199, 0.5))).toBe('low');
    expect(rowConfidence(row('x', 49, 0.5))).toBe('insufficient');
    const reason = { code: 'SPELLS_STANDARD' as const, params: {} };
    expect(rowStats(row('x', 250, 0.53), [reason, reason, reason, reason])).toEqual({
      winrate: 0.53,
      games: 250,
      confidence: 'medium',
      reasons: [reason, reason, reason],
    });
  });
});

describe('bestSetupRow', () => {
  it.each<[string, number, SetupRow[], string | null]>([
    ['no champion games: most games wins, win rates ignored', 0, [row('a', 100, 0.6), row('b', 300, 0.5)], 'b'],
    ['exactly the 0.05 play share counts as played', 1000, [row('a', 49, 0.7), row('b', 50, 0.5)], 'b'],
    ['a played row never loses to a higher win rate below the share', 1000, [row('a', 40, 0.9), row('b', 999, 0.4)], 'b'],
    ['played: higher win rate wins whatever the games', 1000, [row('a', 900, 0.5), row('b', 60, 0.52)], 'b'],
    ['played, equal win rate: more games', 1000, [row('a', 100, 0.52), row('b', 200, 0.52)], 'b'],
    ['played, equal win rate and games: the earlier row', 1000, [row('a', 100, 0.52), row('b', 100, 0.52)], 'a'],
    ['unplayed only: games decide', 10000, [row('a', 100, 0.6), row('b', 200, 0.4)], 'b'],
    ['unplayed, equal games: the earlier row', 10000, [row('a', 100, 0.4), row('b', 100, 0.6)], 'a'],
    ['few games are still chosen', 10000, [row('a', 3, 0.5)], 'a'],
    ['no candidate', 1000, [], null],
  ])('%s', (_name, championGames, rows, expected) => {
    expect(bestSetupRow({ rows, championGames }, 'spells', anyValue)?.setup_value ?? null).toBe(expected);
  });

  it('considers only general rows of the kind whose value passes the test', () => {
    const rows = [
      row('context', 900, 0.9, { context_kind: 'lane_opponent', context_value: '7' }),
      setupRow(1, 'middle', 'runes', 'other-kind', 900, { smoothed_wr: 0.9 }),
      row('invalid', 900, 0.9),
      row('ok', 100, 0.5),
    ];
    expect(bestSetupRow({ rows, championGames: 1000 }, 'spells', (v) => v !== 'invalid')?.setup_value).toBe('ok');
  });
});

describe('contextAlternative', () => {
  const base = row('base', 5000, 0.5);
  // 1000+ games with a narrow interval: "high"; 200..999 games: "medium".
  const ctx = (name: string, games: number, wr: number, width = 0.03): SetupRow =>
    row(name, games, wr, {
      context_kind: 'lane_opponent',
      context_value: '7',
      ci_low: wr - width / 2,
      ci_high: wr + width / 2,
    });
  const find = (rows: SetupRow[], isValid: (value: string) => boolean = anyValue) =>
    contextAlternative({ rows: [base, ...rows], championGames: 10000 }, 'spells', 'lane_opponent', '7', base, isValid);

  it.each<[string, SetupRow[], string | null, number | null]>([
    ['+0.01 is no alternative', [ctx('a', 2000, 0.51)], null, null],
    ['+0.02 with high confidence is', [ctx('a', 2000, 0.52)], 'a', 0.5],
    ['+0.02 with 200 games (medium) is', [ctx('a', 200, 0.52)], 'a', 0.5],
    ['+0.02 with 199 games never is', [ctx('a', 199, 0.52)], null, null],
    ['+0.05 with 199 games never is', [ctx('a', 199, 0.55)], null, null],
    ['the base value itself is never its own alternative', [ctx('base', 2000, 0.6)], null, null],
    ['the base value own context row is the reference, higher', [ctx('base', 2000, 0.55), ctx('a', 2000, 0.56)], null, null],
    ['the own context row may be above the alternative', [ctx('a', 2000, 0.58), ctx('base', 2000, 0.55)], 'a', 0.55],
    ['the own context row may be lower than the general rate', [ctx('base', 2000, 0.45), ctx('a', 2000, 0.47)], 'a', 0.45],
    ['best by win rate, then games', [ctx('a', 300, 0.53), ctx('b', 2000, 0.54), ctx('c', 3000, 0.54)], 'c', 0.5],
    ['equal rows: the earlier', [ctx('a', 300, 0.54), ctx('b', 300, 0.54)], 'a', 0.5],
  ])('%s', (_name, rows, expected, reference) => {
    const found = find(rows);
    expect(found?.row.setup_value ?? null).toBe(expected);
    expect(found?.reference ?? null).toBe(reference);
  });

  it('ignores other contexts, other kinds and invalid values', () => {
    const rows = [
      row('a', 2000, 0.6, { context_kind: 'lane_opponent', context_value: '8' }),
      row('b', 2000, 0.6, { context_kind: 'enemy_bucket', context_value: '7' }),
      setupRow(1, 'middle', 'runes', 'c', 2000, { smoothed_wr: 0.6, context_kind: 'lane_opponent', context_value: '7' }),
      ctx('d', 2000, 0.6),
    ];
    expect(find(rows, (v) => v !== 'd')).toBeNull();
    expect(find(rows)?.row.setup_value).toBe('d');
  });
});
