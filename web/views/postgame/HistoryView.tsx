// The player's matches as the server keeps them, 20 at a time, with queue and role filters; each
// row opens that match's report.
import { useState } from 'react';
import type { ChampionData } from '../../data/championData';
import { ROLES, type Role } from '../../engine/types';
import { formatDate } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import { activeAccount } from '../../server/records';
import type { AccountHolder } from '../../server/useAccount';
import { serverMatchSource, type MatchSource } from './matchSource';
import { ChampionIcon } from '../draft/ChampionIcon';
import { useMatchHistory, type HistoryStatus } from './useMatchHistory';

export const HISTORY_QUEUES = [420, 440, 400] as const;

export interface HistoryViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly onOpen: (matchId: string) => void;
  readonly onBack: () => void;
  /** Where the matches come from; the product server unless a test stands in. */
  readonly source?: MatchSource;
}

export function HistoryView({ account, champions, onOpen, onBack, source = serverMatchSource }: HistoryViewProps) {
  const { t, locale } = useI18n();
  const [queue, setQueue] = useState<number | null>(null);
  const [role, setRole] = useState<Role | null>(null);
  const signedIn = account.state.status === 'signedIn' ? account.state : null;
  const puuid = signedIn ? (activeAccount(signedIn.me)?.puuid ?? null) : null;
  const token = signedIn?.token ?? null;
  const history = useMatchHistory(token, puuid, { queue, role }, source);

  return (
    <section className="home">
      <div className="card__head">
        <h1 className="status__title">{t('history.title')}</h1>
        <button type="button" className="link" onClick={onBack}>
          {t('history.back')}
        </button>
      </div>

      <div className="row filters">
        <select
          aria-label={t('history.allQueues')}
          value={queue ?? ''}
          onChange={(event) => setQueue(event.target.value === '' ? null : Number(event.target.value))}
        >
          <option value="">{t('history.allQueues')}</option>
          {HISTORY_QUEUES.map((id) => (
            <option key={id} value={id}>
              {t(`queue.${id}`)}
            </option>
          ))}
        </select>
        <select
          aria-label={t('history.allRoles')}
          value={role ?? ''}
          onChange={(event) => setRole(ROLES.find((r) => r === event.target.value) ?? null)}
        >
          <option value="">{t('history.allRoles')}</option>
          {ROLES.map((r) => (
            <option key={r} value={r}>
              {t(`role.${r}`)}
            </option>
          ))}
        </select>
      </div>

      {history.rows.length === 0 ? (
        <EmptyHistory status={history.status} />
      ) : (
        <ul className="matches card">
          {history.rows.map((match, i) => (
            <li key={`${match.matchId}-${i}`} className={match.win ? 'match match--win' : 'match match--loss'}>
              <ChampionIcon championId={match.championId} champions={champions} size="sm" />
              <button type="button" className="link" onClick={() => onOpen(match.matchId)}>
                {t(match.win ? 'profile.win' : 'profile.loss')}
              </button>
              <span className="small">{`${match.kills}/${match.deaths}/${match.assists}`}</span>
              <span className="muted small">{`${t(`queue.${match.queueId}`)} · ${formatDate(match.gameStart, locale)}`}</span>
            </li>
          ))}
        </ul>
      )}

      {history.cursor !== null && token && puuid && (
        <button type="button" disabled={history.loadingMore} onClick={history.more}>
          {t('history.more')}
        </button>
      )}
    </section>
  );
}

/**
 * What stands in place of the rows: "no games" only once the server has said so (or nothing can
 * be asked); a wait and an unreachable server say what they are.
 */
function EmptyHistory({ status }: { readonly status: HistoryStatus }) {
  const { t } = useI18n();
  switch (status) {
    case 'loading':
      return (
        <p className="muted" role="status">
          {t('assistant.loading')}
        </p>
      );
    case 'offline':
      return (
        <p className="muted" role="status">
          {t('account.offline')}
        </p>
      );
    case 'failed':
      // Another failure says nothing, as before: there is no text for it, and "no games" would be untrue.
      return null;
    default:
      return <p className="muted">{t('history.empty')}</p>;
  }
}
