// Stand-in for the post-game report capability (report, comparison, curves,
// feedback). It fetches nothing and says the report is not available.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';

export interface PostgameViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly matchId: string | null;
  readonly endedAfter: number | null;
  readonly onBack: (() => void) | null;
}

export function PostgameView({ onBack }: PostgameViewProps) {
  const { t } = useI18n();
  return (
    <section className="home" data-placeholder="postgame-view">
      <div className="card__head">
        <h1 className="status__title">{t('postgame.title')}</h1>
        {onBack && (
          <button type="button" className="link" onClick={onBack}>
            {t('history.back')}
          </button>
        )}
      </div>
      <p className="muted">{t('postgame.notFound')}</p>
    </section>
  );
}
