// Stand-in for the match history capability (filters, pages of matches). It
// fetches nothing; only the heading and the way back are there.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';

export interface HistoryViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly onOpen: (matchId: string) => void;
  readonly onBack: () => void;
}

export function HistoryView({ onBack }: HistoryViewProps) {
  const { t } = useI18n();
  return (
    <section className="home" data-placeholder="history-view">
      <div className="card__head">
        <h1 className="status__title">{t('history.title')}</h1>
        <button type="button" className="link" onClick={onBack}>
          {t('history.back')}
        </button>
      </div>
    </section>
  );
}
