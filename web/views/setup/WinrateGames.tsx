import { formatCount, formatPercent } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';

export function WinrateGames({ winrate, games }: { readonly winrate: number; readonly games: number }) {
  const { t, locale } = useI18n();
  return (
    <span className="muted small">{`${formatPercent(winrate, locale)} · ${t('setup.games', { n: formatCount(games, locale) })}`}</span>
  );
}
