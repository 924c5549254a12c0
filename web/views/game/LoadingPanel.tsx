import type { ChampionData } from '../../data/championData';
import { formatCount, formatPercent, formatReason } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import type { Locale } from '../../i18n/locale';
import type { Translator } from '../../i18n/translator';
import type { AccountHolder } from '../../server/useAccount';
import { serverLoadingSource, type LoadingPlayer, type LoadingReport, type LoadingSource } from './loadingSource';
import { useStaticData, type StaticNames } from '../../data/staticData';
import { ChampionIcon } from '../draft/ChampionIcon';
import { championText } from '../draft/championLabel';
import { useLoadingReport } from './useLoadingReport';

// Apex tiers have no divisions, whatever the record says.
const TIERS_WITHOUT_DIVISION = new Set(['MASTER', 'GRANDMASTER', 'CHALLENGER']);

/** The first meta line of a player: champion, then rank and record, "Unranked", or nothing for a hidden player. */
export function playerMetaLine(player: LoadingPlayer, champion: string, t: Translator, locale: Locale): string {
  const { rank } = player;
  let standing = '';
  if (rank) {
    const division = rank.division !== null && !TIERS_WITHOUT_DIVISION.has(rank.tier) ? ` ${rank.division}` : '';
    const games = rank.wins + rank.losses;
    const winRate = formatPercent(rank.wins / Math.max(1, games), locale);
    standing = `${t(`rank.${rank.tier}`)}${division} · ${winRate} (${formatCount(games, locale)})`;
  } else if (player.riotId !== null) {
    standing = t('loading.unranked');
  }
  return `${champion} · ${standing}`;
}

export function LoadingPlayerRow({ player, champions }: { readonly player: LoadingPlayer; readonly champions: ChampionData }) {
  const { t, locale } = useI18n();
  const label = player.isSelf ? t('loading.you') : (player.riotId ?? t('loading.hidden'));
  const { mastery } = player;
  return (
    <li className={player.isSelf ? 'player player--you' : 'player'}>
      <ChampionIcon championId={player.championId} champions={champions} />
      <div className="player__text">
        <span className="player__label">{label}</span>
        <span className="player__meta">{playerMetaLine(player, championText(player.championId, champions), t, locale)}</span>
        {player.riotId !== null && (
          <span className="player__meta small">
            {mastery
              ? t('loading.mastery', { level: mastery.level, points: formatCount(mastery.points, locale) })
              : t('loading.noMastery')}
            {mastery?.isMain && (
              <>
                {' '}
                <span className="tag">{t('loading.main')}</span>
              </>
            )}
            {player.rank?.hotStreak && (
              <>
                {' '}
                <span className="tag">{t('loading.hotStreak')}</span>
              </>
            )}
          </span>
        )}
      </div>
    </li>
  );
}

export function LoadingReportView({
  report,
  champions,
  names,
}: {
  readonly report: LoadingReport;
  readonly champions: ChampionData;
  readonly names: StaticNames | null;
}) {
  const { t, locale } = useI18n();
  const context = {
    locale,
    t,
    championName: (id: number) => championText(id, champions),
    ...(names ? { itemName: names.item } : {}),
  };
  const teams = [
    { team: 'ally', title: t('loading.allies') },
    { team: 'enemy', title: t('loading.enemies') },
  ] as const;
  return (
    <div className="loading">
      {report.plan.length > 0 && (
        <section className="card">
          <div className="card__head">
            <h2>{t('loading.plan')}</h2>
          </div>
          <ul className="plan">
            {report.plan.map((reason, i) => (
              <li key={i}>{formatReason(reason, context)}</li>
            ))}
          </ul>
        </section>
      )}
      <div className="loading__teams">
        {teams.map(({ team, title }) => (
          <section key={team} className="team">
            <h2 className="team__title">{title}</h2>
            <ul className="team__list">
              {report.players
                .filter((player) => player.team === team)
                .map((player, i) => (
                  <LoadingPlayerRow key={i} player={player} champions={champions} />
                ))}
            </ul>
          </section>
        ))}
      </div>
      <p className="muted small">{t('loading.note')}</p>
    </div>
  );
}

export interface LoadingPanelProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly source?: LoadingSource;
}

/** The ten players and the game plan that the server prepares while the game loads. */
export function LoadingPanel({ account, champions, source = serverLoadingSource }: LoadingPanelProps) {
  const { t, locale } = useI18n();
  const token = account.state.status === 'signedIn' ? account.state.token : null;
  const { report, waiting } = useLoadingReport(token, source);
  const statics = useStaticData(champions.status === 'ready' ? champions.version : null, locale);

  if (!token) return <p className="muted">{t('loading.needsAccount')}</p>;
  if (report) {
    return <LoadingReportView report={report} champions={champions} names={statics.status === 'ready' ? statics.names : null} />;
  }
  return waiting ? <p className="muted">{t('loading.waiting')}</p> : null;
}
