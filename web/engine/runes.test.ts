import { describe, expect, it } from 'vitest';
import { setupRow } from '../test-support/bundle-rows';
import { staticFixtures } from '../test-support/bundle-generator';
import { buildRunes, isValidRunePage, parseRunePage } from './runes';
import type { SetupRowSet } from './setup-rows';
import type { SetupRow } from './types';

const { runeTrees } = staticFixtures();

// Domination (8100) with Inspiration (8300) as secondary tree.
const VALID = [8112, 8126, 8136, 8135, 8304, 8321, 5008, 5008, 5001];
const with_ = (i: number, id: number): number[] => VALID.map((p, j) => (j === i ? id : p));

describe('parseRunePage', () => {
  it.each([
    ['8100:8300:8112,8126', { primaryStyleId: 8100, subStyleId: 8300, perkIds: [8112, 8126] }],
    ['8100:8300:1:extra', { primaryStyleId: 8100, subStyleId: 8300, perkIds: [1] }],
    ['8100:8300', { primaryStyleId: 8100, subStyleId: 8300, perkIds: [] }],
    ['8100', { primaryStyleId: 8100, subStyleId: Number.NaN, perkIds: [] }],
    ['x:8300:8112', { primaryStyleId: Number.NaN, subStyleId: 8300, perkIds: [8112] }],
  ])('%j', (text, expected) => {
    expect(parseRunePage(text)).toEqual(expected);
  });
});

describe('isValidRunePage', () => {
  it('accepts a full page, with the secondary runes in either order', () => {
    expect(isValidRunePage(8100, 8300, VALID, runeTrees)).toBe(true);
    expect(isValidRunePage(8100, 8300, [...VALID.slice(0, 4), 8321, 8304, 5008, 5008, 5001], runeTrees)).toBe(true);
    expect(isValidRunePage(8100, 8300, [...VALID.slice(0, 6), 5007, 5001, 5001], runeTrees)).toBe(true);
  });

  it.each<[string, number, number, number[]]>([
    ['eight perks', 8100, 8300, VALID.slice(0, 8)],
    ['ten perks', 8100, 8300, [...VALID, 5001]],
    ['equal trees', 8100, 8100, VALID],
    ['unknown primary tree', 9999, 8300, VALID],
    ['unknown secondary tree', 8100, 9999, VALID],
    ['keystone from slot 1', 8100, 8300, with_(0, 8126)],
    ['primary runes out of slot order', 8100, 8300, [8112, 8136, 8126, 8135, ...VALID.slice(4)]],
    ['primary rune from another tree', 8100, 8300, with_(3, 8304)],
    ['secondary rune from the keystone slot', 8100, 8300, with_(4, 8351)],
    ['both secondary runes from one slot', 8100, 8300, with_(5, 8306)],
    ['secondary rune missing from the secondary tree', 8100, 8300, with_(5, 8126)],
    ['5008 as ninth rune', 8100, 8300, with_(8, 5008)],
    ['5005 as eighth rune', 8100, 8300, with_(7, 5005)],
    ['an unreadable perk', 8100, 8300, with_(2, Number.NaN)],
  ])('rejects %s', (_name, primary, sub, perks) => {
    expect(isValidRunePage(primary, sub, perks, runeTrees)).toBe(false);
  });
});

describe('buildRunes', () => {
  const page = (keystone: number, rest = VALID.slice(1)): string => `8100:8300:${[keystone, ...rest].join(',')}`;
  const electrocute = page(8112);
  const darkHarvest = page(8128);
  const general = (kind: string, value: string, games: number, wr = 0.5): SetupRow =>
    setupRow(1, 'middle', kind, value, games, { smoothed_wr: wr });
  const vs = (kind: string, value: string, games: number, wr: number): SetupRow =>
    setupRow(1, 'middle', kind, value, games, {
      smoothed_wr: wr,
      context_kind: 'lane_opponent',
      context_value: '7',
      ci_low: wr - 0.015,
      ci_high: wr + 0.015,
    });
  const input = (laneOpponentId: number | null) => ({ championId: 1, role: 'middle' as const, laneOpponentId });
  const build = (rows: SetupRow[], opponent: number | null = 7) =>
    buildRunes({ rows, championGames: 10000 } satisfies SetupRowSet, input(opponent), runeTrees);

  const pages = [
    general('runes', '8100:8300:1,2,3', 9000), // invalid: never chosen
    general('runes', electrocute, 5000, 0.52),
    general('runes', darkHarvest, 800, 0.5),
    general('runes', page(8128, [8126, 8136, 8134, ...VALID.slice(4)]), 900, 0.49),
    general('keystone', '8112', 5000, 0.52),
    general('keystone', '8128', 1700, 0.5),
  ];

  it('takes the best valid page with its statistics and reason', () => {
    const choice = build(pages, null);
    expect(choice).toEqual({
      standard: {
        primaryStyleId: 8100,
        subStyleId: 8300,
        perkIds: VALID,
        winrate: 0.52,
        games: 5000,
        confidence: 'medium',
        reasons: [{ code: 'RUNES_STANDARD', params: { champion: 1, role: 'middle', winrate: 0.52, games: 5000 } }],
      },
      vsOpponent: null,
    });
  });

  it('pairs a better keystone against the opponent with its most played page', () => {
    const choice = build([...pages, vs('keystone', '8112', 1500, 0.5), vs('keystone', '8128', 1200, 0.53)]);
    expect(choice?.vsOpponent).toEqual({
      primaryStyleId: 8100,
      subStyleId: 8300,
      perkIds: [8128, 8126, 8136, 8134, ...VALID.slice(4)],
      winrate: 0.53,
      games: 1200,
      confidence: 'high',
      reasons: [
        { code: 'RUNES_VS_OPPONENT', params: { opponent: 7, keystone: 8128, winrate: 0.53, baseWinrate: 0.5, games: 1200 } },
      ],
    });
  });

  it('finds no opponent page without a base keystone row or without a page for the keystone', () => {
    const noBase = pages.filter((r) => !(r.setup_kind === 'keystone' && r.setup_value === '8112'));
    expect(build([...noBase, vs('keystone', '8128', 1200, 0.6)])?.vsOpponent).toBeNull();
    const noPage = pages.filter((r) => !(r.setup_kind === 'runes' && r.setup_value.includes(':8128,')));
    expect(build([...noPage, vs('keystone', '8128', 1200, 0.6)])?.vsOpponent).toBeNull();
  });

  it('gives no choice at all without a valid page', () => {
    expect(build(pages.filter((r) => r.setup_kind !== 'runes' || r.games === 9000))).toBeNull();
  });
});
