import { parseDateText } from './dateText';
import { dateLocaleTag, numberLocaleTag, type Locale } from './locale';
import type { TextParams, Translator } from './translator';
import type { Reason, ReasonCode } from '../engine/types';

export { REASON_CODES, type Reason, type ReasonCode } from '../engine/types';

export interface ReasonContext {
  readonly locale: Locale;
  readonly t: Translator;
  readonly championName: (id: number) => string;
  readonly itemName?: (id: number) => string;
  readonly runeName?: (id: number) => string;
  readonly spellName?: (id: number) => string;
}

// Intl formatters are costly to build and these run for every suggestion row.
const cache = new Map<string, Intl.NumberFormat>();
function numberFormat(tag: string, kind: 'percent' | 'count' | 'decimal'): Intl.NumberFormat {
  const id = `${tag}|${kind}`;
  let format = cache.get(id);
  if (!format) {
    const options: Intl.NumberFormatOptions =
      kind === 'percent'
        ? { style: 'percent', minimumFractionDigits: 1, maximumFractionDigits: 1 }
        : kind === 'count'
          ? // Spanish leaves four-digit numbers ungrouped by default; counts are always grouped.
            ({ maximumFractionDigits: 0, useGrouping: 'always' } as Intl.NumberFormatOptions)
          : { maximumFractionDigits: 1 };
    format = new Intl.NumberFormat(tag, options);
    cache.set(id, format);
  }
  return format;
}

/** A fraction as a percentage with exactly one decimal: 0.523 → "52.3%" / "52,3 %". */
export function formatPercent(value: number, locale: Locale): string {
  return numberFormat(numberLocaleTag(locale), 'percent').format(value);
}

/** A signed difference of fractions: "+2.3%", "−4.1%" (U+2212), and an unsigned zero. */
export function formatDelta(value: number, locale: Locale): string {
  const magnitude = Math.abs(value);
  if (Math.round(magnitude * 1000) === 0) return formatPercent(0, locale);
  return (value >= 0 ? '+' : '\u2212') + formatPercent(magnitude, locale);
}

/** A whole count with grouping always on: 1234 → "1,234" / "1.234". */
export function formatCount(value: number, locale: Locale): string {
  // `|| 0` keeps a value that rounds to zero from the negative side from showing as "-0".
  return numberFormat(numberLocaleTag(locale), 'count').format(Math.round(value) || 0);
}

/** Whole seconds left on the champ-select timer, or null for an infinite timer. */
export function secondsLeft(remainingMs: number | null | undefined, receivedAt: number, now: number): number | null {
  if (remainingMs === null || remainingMs === undefined) return null;
  return Math.max(0, Math.ceil((remainingMs - (now - receivedAt)) / 1000));
}

/** The text key of a role name. */
export function roleKey(role: string | null | undefined): string {
  return role ? `role.${role}` : 'role.none';
}

/** A match's start time as a date in the locale's numeric form: 13/12/2026, 12/13/2026. */
export function formatDate(isoText: string, locale: Locale): string {
  const time = parseDateText(isoText);
  if (time === null) return isoText;
  return new Date(time).toLocaleDateString(dateLocaleTag(locale));
}

/** Post-game values: at most one decimal, the locale's default grouping. */
export function formatDecimal(value: number, locale: Locale): string {
  return numberFormat(dateLocaleTag(locale), 'decimal').format(value);
}

/** A game duration as minutes and two-digit seconds: 1865 → "31:05". */
export function formatClock(totalSeconds: number): string {
  const whole = Math.max(0, Math.floor(totalSeconds));
  const minutes = Math.floor(whole / 60);
  const seconds = whole % 60;
  return `${minutes}:${seconds < 10 ? '0' : ''}${seconds}`;
}

const CHAMPION_PARAMS = new Set(['opponent', 'first', 'second', 'ally', 'champion']);
const PERCENT_PARAMS = new Set(['winrate', 'baseWinrate', 'pickRate', 'probability', 'share']);
const COUNT_PARAMS = new Set(['games', 'rank', 'hardCounters', 'count']);

function byId(lookup: ((id: number) => string) | undefined, id: number): string {
  return lookup ? lookup(id) : `#${id}`;
}

function formatNumberParam(name: string, value: number, context: ReasonContext): string {
  if (CHAMPION_PARAMS.has(name)) return context.championName(value);
  if (name === 'item' || name === 'boots') return byId(context.itemName, value);
  if (name === 'keystone') return byId(context.runeName, value);
  if (name === 'spell') return byId(context.spellName, value);
  if (name === 'delta') return formatDelta(value, context.locale);
  if (PERCENT_PARAMS.has(name)) return formatPercent(value, context.locale);
  if (COUNT_PARAMS.has(name)) return formatCount(value, context.locale);
  return String(value);
}

function formatTextParam(code: ReasonCode, name: string, value: string, t: Translator): string {
  switch (name) {
    case 'tier':
      return t(`web.tier.${value}`);
    case 'role':
      return t(`role.${value}`);
    case 'kind':
      return t(`plan.damage.${value}`);
    case 'bucket':
      return t(code === 'BOOTS_CONTEXT' ? `setup.source.${value}` : `setup.condition.${value}`);
    default:
      return value;
  }
}

/** One reason as a sentence in the interface language. */
export function formatReason(reason: Reason, context: ReasonContext): string {
  const formatted: Record<string, string> = {};
  for (const [name, value] of Object.entries(reason.params)) {
    formatted[name] =
      typeof value === 'number'
        ? formatNumberParam(name, value, context)
        : formatTextParam(reason.code, name, value, context.t);
  }
  const second = reason.params['second'];
  const key =
    reason.code === 'TEAM_ADVANTAGE' && (second === undefined || second === 0 || second === '')
      ? 'reason.TEAM_ADVANTAGE_ONE'
      : `reason.${reason.code}`;
  return context.t(key, formatted as TextParams);
}
