// One table of exact format results in both languages; run by the unit tests in
// Node and once inside Chromium by the browser tests, whose ICU data may differ.
import {
  formatClock, formatCount, formatDate, formatDecimal, formatDelta, formatPercent, formatReason,
  roleKey, secondsLeft, type Reason,
} from './format';
import type { Locale } from './locale';
import { makeTranslator } from './translator';

const NBSP = '\u00a0';
const MINUS = '\u2212';

interface FormatCase {
  readonly label: string;
  readonly run: (locale: Locale) => string;
  readonly en_US: string;
  readonly es_ES: string;
}

function reason(code: Reason['code'], params: Reason['params']): (locale: Locale) => string {
  return (locale) =>
    formatReason({ code, params }, { locale, t: makeTranslator(locale), championName: (id) => (id === 1 ? 'Annie' : `#${id}`) });
}

const same = (label: string, run: () => string, text: string): FormatCase => ({ label, run, en_US: text, es_ES: text });

export const FORMAT_CASES: readonly FormatCase[] = [
  { label: 'percent 0.523', run: (l) => formatPercent(0.523, l), en_US: '52.3%', es_ES: `52,3${NBSP}%` },
  { label: 'percent 0.5', run: (l) => formatPercent(0.5, l), en_US: '50.0%', es_ES: `50,0${NBSP}%` },
  { label: 'delta 0.0234', run: (l) => formatDelta(0.0234, l), en_US: '+2.3%', es_ES: `+2,3${NBSP}%` },
  { label: 'delta -0.041', run: (l) => formatDelta(-0.041, l), en_US: `${MINUS}4.1%`, es_ES: `${MINUS}4,1${NBSP}%` },
  { label: 'delta 0.0004', run: (l) => formatDelta(0.0004, l), en_US: '0.0%', es_ES: `0,0${NBSP}%` },
  { label: 'delta -0.0004', run: (l) => formatDelta(-0.0004, l), en_US: '0.0%', es_ES: `0,0${NBSP}%` },
  { label: 'delta 0.0006', run: (l) => formatDelta(0.0006, l), en_US: '+0.1%', es_ES: `+0,1${NBSP}%` },
  { label: 'delta -0.0006', run: (l) => formatDelta(-0.0006, l), en_US: `${MINUS}0.1%`, es_ES: `${MINUS}0,1${NBSP}%` },
  { label: 'count 1234', run: (l) => formatCount(1234, l), en_US: '1,234', es_ES: '1.234' },
  { label: 'count 1234.5', run: (l) => formatCount(1234.5, l), en_US: '1,235', es_ES: '1.235' },
  { label: 'count 999', run: (l) => formatCount(999, l), en_US: '999', es_ES: '999' },
  { label: 'count -0.4 has no sign', run: (l) => formatCount(-0.4, l), en_US: '0', es_ES: '0' },
  { label: 'count 1234567', run: (l) => formatCount(1234567, l), en_US: '1,234,567', es_ES: '1.234.567' },
  {
    label: 'LANE_ADVANTAGE',
    run: reason('LANE_ADVANTAGE', { opponent: 103, delta: 0.0234, games: 1234 }),
    en_US: '+2.3% against #103 (1,234 games)',
    es_ES: `+2,3${NBSP}% contra #103 (1.234 partidas)`,
  },
  {
    label: 'TEAM_ADVANTAGE with second 0',
    run: reason('TEAM_ADVANTAGE', { first: 1, second: 0 }),
    en_US: 'Good against Annie',
    es_ES: 'Bueno contra Annie',
  },
  {
    label: 'TEAM_ADVANTAGE with second 7',
    run: reason('TEAM_ADVANTAGE', { first: 1, second: 7 }),
    en_US: 'Good against Annie and #7',
    es_ES: 'Bueno contra Annie y #7',
  },
  {
    label: 'ITEM_SITUATIONAL uses the condition phrase',
    run: reason('ITEM_SITUATIONAL', { bucket: 'tanques', item: 3075, delta: 0.021, games: 412 }),
    en_US: 'If the enemy team has several tanks: #3075 (+2.1%, 412 games)',
    es_ES: `Si el enemigo tiene varios tanques: #3075 (+2,1${NBSP}%, 412 partidas)`,
  },
  {
    label: 'BOOTS_CONTEXT uses the source word',
    run: reason('BOOTS_CONTEXT', { boots: 3047, count: 3, bucket: 'tanques' }),
    en_US: '#3047: the enemy team has 3 sources of frontline',
    es_ES: '#3047: el equipo enemigo tiene 3 fuentes de aguante',
  },
  {
    label: 'META_STRONG tier name',
    run: reason('META_STRONG', { winrate: 0.534, tier: 'emerald_plus' }),
    en_US: 'Strong this patch: 53.4% in Emerald+',
    es_ES: `Fuerte este parche: 53,4${NBSP}% en Esmeralda+`,
  },
  {
    label: 'SKILL_MAX',
    run: reason('SKILL_MAX', { order: 'Q > E > W', winrate: 0.512, games: 2000 }),
    en_US: 'Max Q > E > W: 51.2% (2,000 games)',
    es_ES: `Orden Q > E > W: 51,2${NBSP}% (2.000 partidas)`,
  },
  {
    label: 'COMFORT',
    run: reason('COMFORT', { rank: 3, winrate: 0.6, games: 25 }),
    en_US: 'Your #3 most played (60.0% in 25 games)',
    es_ES: `Tu 3.º campeón más jugado (60,0${NBSP}% en 25 partidas)`,
  },
  {
    label: 'missing parameter keeps its placeholder',
    run: reason('LOW_SAMPLE', {}),
    en_US: 'Small sample ({games} games)',
    es_ES: 'Muestra pequeña ({games} partidas)',
  },
  {
    label: 'damage kind without a text shows its key',
    run: reason('PLAN_ENEMY_DAMAGE', { kind: 'true', share: 0.71 }),
    en_US: 'Their damage is mostly plan.damage.true (71.0%): prioritise that resistance.',
    es_ES: `Su daño es sobre todo plan.damage.true (71,0${NBSP}%): prioriza esa resistencia.`,
  },
  { label: 'date', run: (l) => formatDate('2026-12-13T12:00:00Z', l), en_US: '12/13/2026', es_ES: '13/12/2026' },
  { label: 'decimal 1234.56', run: (l) => formatDecimal(1234.56, l), en_US: '1,234.6', es_ES: '1234,6' },
  { label: 'decimal 12345.6', run: (l) => formatDecimal(12345.6, l), en_US: '12,345.6', es_ES: '12.345,6' },
  { label: 'decimal 7', run: (l) => formatDecimal(7, l), en_US: '7', es_ES: '7' },
  same('clock 1865', () => formatClock(1865), '31:05'),
  same('clock 3600 is not limited to 59 minutes', () => formatClock(3600), '60:00'),
  same('clock 59', () => formatClock(59), '0:59'),
  same('seconds left 2.4 s after receipt', () => String(secondsLeft(30000, 1000, 3400)), '28'),
  same('seconds left after expiry', () => String(secondsLeft(30000, 1000, 32000)), '0'),
  same('seconds left of an infinite timer', () => String(secondsLeft(null, 1000, 3400)), 'null'),
  same('role key', () => roleKey('jungle'), 'role.jungle'),
  same('role key of no role', () => roleKey(null), 'role.none'),
];

export interface FormatResult {
  readonly label: string;
  readonly locale: Locale;
  readonly expected: string;
  readonly actual: string;
}

export function runFormatCases(): FormatResult[] {
  const results: FormatResult[] = [];
  for (const entry of FORMAT_CASES) {
    for (const locale of ['en_US', 'es_ES'] as const) {
      results.push({ label: entry.label, locale, expected: entry[locale], actual: entry.run(locale) });
    }
  }
  return results;
}
