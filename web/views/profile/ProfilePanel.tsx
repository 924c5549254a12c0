import type { ChampionData } from '../../data/championData';
import { formatCount, formatDate, formatPercent, useI18n } from '../../i18n';
import type { MatchSummary, PoolEntry, Profile, QueueRank } from '../../server/records';
import { ChampionIcon } from '../draft/ChampionIcon';
import { championLabel } from '../draft/championLabel';
import { comfortPercent, poolWinrate, recordText, standingText } from './profileTexts';

export interface ProfilePanelProps {
  readonly profile: Profile;
  readonly champions: ChampionData;
  readonly onOpenMatch: (matchId: string) => void;
  readonly onOpenHistory: () => void;
}

const SOLO = 'RANKED_SOLO_5x5';
const FLEX = 'RANKED_FLEX_SR';
const POOL_SHOWN = 8;

/** The signed-in player's profile: ranks, recent form, pool and last matches. */
export function ProfilePanel({ profile, champions, onOpenMatch, onOpenHistory }: ProfilePanelProps) {
  const { t } = useI18n();
  return (
    <div className="profile">
      <div className="profile__ranks">
        <QueueBox queue={SOLO} rank={profile.ranks.find((r) => r.queue === SOLO)} />
        <QueueBox queue={FLEX} rank={profile.ranks.find((r) => r.queue === FLEX)} />
        <RecentBox profile={profile} />
      </div>
      <h3>{t('profile.pool')}</h3>
      {profile.pool.length === 0 ? (
        <p className="muted small">{t('profile.poolEmpty')}</p>
      ) : (
        <ul className="pool">
          {profile.pool.slice(0, POOL_SHOWN).map((entry, index) => (
            <PoolRow key={`${entry.championId}-${entry.role}-${index}`} entry={entry} champions={champions} />
          ))}
        </ul>
      )}
      {profile.lastMatches.length > 0 && (
        <>
          <h3>{t('profile.lastMatches')}</h3>
          <ul className="matches">
            {profile.lastMatches.map((match, index) => (
              <MatchRow key={`${match.matchId}-${index}`} match={match} champions={champions} onOpen={onOpenMatch} />
            ))}
          </ul>
          <button type="button" className="link" onClick={onOpenHistory}>
            {t('history.open')}
          </button>
        </>
      )}
    </div>
  );
}

function QueueBox({ queue, rank }: { readonly queue: string; readonly rank: QueueRank | undefined }) {
  const { t, locale } = useI18n();
  if (!rank) {
    return (
      <div className="rank">
        <div className="muted small">{t(`profile.queue.${queue}`)}</div>
        <strong>{t('profile.unranked')}</strong>
      </div>
    );
  }
  return (
    <div className="rank">
      <div className="muted small">{t(`profile.queue.${rank.queue}`)}</div>
      <strong>{standingText(rank, t)}</strong>
      <div className="small">{recordText(rank.wins, rank.losses, locale, t)}</div>
    </div>
  );
}

function RecentBox({ profile }: { readonly profile: Profile }) {
  const { t } = useI18n();
  const { games, wins } = profile.recent;
  const { main, secondary } = profile.roles;
  return (
    <div className="rank">
      <div className="muted small">{t('profile.recent', { games, wins, losses: games - wins })}</div>
      {main !== null && (
        <strong className="small">
          {secondary !== null
            ? t('profile.rolesWithSecondary', { main: t(`role.${main}`), secondary: t(`role.${secondary}`) })
            : t('profile.roles', { main: t(`role.${main}`) })}
        </strong>
      )}
    </div>
  );
}

function PoolRow({ entry, champions }: { readonly entry: PoolEntry; readonly champions: ChampionData }) {
  const { t, locale } = useI18n();
  const comfort = comfortPercent(entry.comfort);
  const comfortText = `${t('profile.comfort')}: ${comfort}`;
  return (
    <li>
      <ChampionIcon championId={entry.championId} champions={champions} size="sm" />
      <span className="pool__name">
        {championLabel(entry.championId, champions)} <span className="muted small">{t(`role.${entry.role}`)}</span>
      </span>
      <span className="small">
        {t('setup.games', { n: formatCount(entry.games, locale) })} · {formatPercent(poolWinrate(entry.wins, entry.games), locale)}
      </span>
      <span className="comfort" role="img" aria-label={comfortText} title={comfortText}>
        <span style={{ width: `${comfort}%` }} />
      </span>
    </li>
  );
}

function MatchRow({
  match,
  champions,
  onOpen,
}: {
  readonly match: MatchSummary;
  readonly champions: ChampionData;
  readonly onOpen: (matchId: string) => void;
}) {
  const { t, locale } = useI18n();
  return (
    <li className={match.win ? 'match match--win' : 'match match--loss'}>
      <ChampionIcon championId={match.championId} champions={champions} size="sm" />
      <button type="button" className="link small" onClick={() => onOpen(match.matchId)}>
        {t(match.win ? 'profile.win' : 'profile.loss')}
      </button>
      <span className="small">
        {match.kills}/{match.deaths}/{match.assists}
      </span>
      <span className="muted small">{formatDate(match.gameStart, locale)}</span>
    </li>
  );
}
