// The post-game report: the match that just ended (found by the automatic search), or one match
// that the player opened from the history or the profile.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import { activeAccount } from '../../server/records';
import type { AccountHolder } from '../../server/useAccount';
import { serverMatchSource, type MatchSource } from './matchSource';
import { PostgameReportPanel } from './PostgameReportPanel';
import { usePostgameReport, type PostgameStatus } from './usePostgameReport';

export interface PostgameViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly matchId: string | null;
  readonly endedAfter: number | null;
  readonly onBack: (() => void) | null;
  /** Where the matches come from; the product server unless a test stands in. */
  readonly source?: MatchSource;
}

const STATUS_TEXT: Record<PostgameStatus, string> = {
  loading: 'postgame.analyzing',
  waiting: 'postgame.analyzing',
  notFound: 'postgame.notFound',
  timeout: 'postgame.timeout',
};

export function PostgameView({ account, champions, matchId, endedAfter, onBack, source = serverMatchSource }: PostgameViewProps) {
  const { t } = useI18n();
  const signedIn = account.state.status === 'signedIn' ? account.state : null;
  const { report, status } = usePostgameReport(
    {
      token: signedIn?.token ?? null,
      matchId,
      endedAfter,
      active: signedIn ? activeAccount(signedIn.me) : null,
    },
    source,
  );

  let body;
  if (!signedIn) body = <p className="muted">{t('loading.needsAccount')}</p>;
  else if (report) body = <PostgameReportPanel report={report} account={account} champions={champions} source={source} />;
  else body = <p className="muted">{t(STATUS_TEXT[status])}</p>;

  return (
    <section className="home">
      <div className="card__head">
        <h1 className="status__title">{t('postgame.title')}</h1>
        {onBack && (
          <button type="button" className="link" onClick={onBack}>
            {t('history.back')}
          </button>
        )}
      </div>
      {body}
    </section>
  );
}
