// Stand-in for the game view capability (loading screen with the ten players and
// the plan, in-game build with the items bought). Loaded as its own chunk.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import type { BundleState } from '../../server/useStatsBundle';
import type { AccountHolder } from '../../server/useAccount';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';

export interface GameViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly draft: Draft | null;
  readonly meta: BundleState;
  readonly traits: TraitsMap;
}

export function GameView(_props: GameViewProps) {
  const { t } = useI18n();
  return (
    <section className="home" data-placeholder="game-view">
      <section className="status">
        <h1 className="status__title">{t('loading.title')}</h1>
      </section>
    </section>
  );
}

