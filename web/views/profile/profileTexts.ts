// The profile's figures as texts: standing, queue record, comfort.
import { formatCount, formatPercent, type Locale, type Translator } from '../../i18n';
import type { QueueRank } from '../../server/records';

/** Tiers above the divisions. */
const APEX_TIERS: ReadonlySet<string> = new Set(['MASTER', 'GRANDMASTER', 'CHALLENGER']);

/** "Gold II · 40 LP", "Master · 250 LP", or the unranked text when there is no tier. */
export function standingText(rank: QueueRank, t: Translator): string {
  if (rank.tier === null) return t('profile.unranked');
  const division = APEX_TIERS.has(rank.tier) || rank.division === null ? '' : ` ${rank.division}`;
  const lp = rank.lp === null ? '' : ` · ${rank.lp} LP`;
  return `${t(`rank.${rank.tier}`)}${division}${lp}`;
}

/** Wins, losses and the win rate; an empty record reads as 0.0 %. */
export function recordText(wins: number, losses: number, locale: Locale, t: Translator): string {
  return t('profile.record', {
    wins: formatCount(wins, locale),
    losses: formatCount(losses, locale),
    winrate: formatPercent(wins / Math.max(1, wins + losses), locale),
  });
}

/** Comfort as a whole number of per cent, halves upwards. */
export function comfortPercent(comfort: number): number {
  return Math.floor(comfort * 100 + 0.5);
}

/** A pool entry's win rate; an entry without games reads as 0 rather than failing. */
export function poolWinrate(wins: number, games: number): number {
  return games > 0 ? wins / games : 0;
}
