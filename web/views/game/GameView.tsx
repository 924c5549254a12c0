// The screen of the loading screen and the game: the loading report until the running game
// answers with the player's items, then the build with the items already bought.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';
import { InGamePanel } from './InGamePanel';
import { LoadingPanel } from './LoadingPanel';
import type { LoadingSource } from './loadingSource';
import { useOwnedItems } from './useOwnedItems';

export interface GameViewProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly draft: Draft | null;
  readonly meta: BundleState;
  readonly traits: TraitsMap;
  /** Where the loading report comes from; the product server unless a test stands in. */
  readonly source?: LoadingSource;
}

export function GameView(props: GameViewProps) {
  const { t } = useI18n();
  const owned = useOwnedItems();
  return (
    <section className="home">
      <section className="status">
        <h1 className="status__title">{t(owned === null ? 'loading.title' : 'view.in_game.title')}</h1>
      </section>
      {owned === null ? (
        <LoadingPanel account={props.account} champions={props.champions} {...(props.source ? { source: props.source } : {})} />
      ) : (
        <InGamePanel {...props} owned={owned} />
      )}
    </section>
  );
}
