import type { ChampionData } from '../data/championData';
import type { ShellSettings } from '../host/shellServices';
import { useI18n } from '../i18n/I18nProvider';
import type { TierBucket } from '../server/records';
import type { AccountHolder } from '../server/useAccount';
import type { BundleState } from '../server/useStatsBundle';
import type { ClientState } from './clientLink';
import { DraftView } from './draft/DraftView';
import type { TraitsMap } from './engineLink';
import { HomeView } from './home/HomeView';
import { GameView, HistoryView, PostgameView, ViewErrorBoundary } from './lazyViews';
import { chooseScreen, type DraftMemory, type Screen, type ScreenChoice } from './screenChoice';
import { StatusPanel } from './StatusPanel';

export interface Assistance {
  readonly meta: BundleState;
  readonly traits: TraitsMap;
  readonly tier: TierBucket;
}

export interface ScreenSwitchProps {
  readonly client: ClientState;
  readonly champions: ChampionData;
  readonly assistance: Assistance;
  readonly account: AccountHolder;
  readonly choice: ScreenChoice;
  readonly setChoice: (choice: ScreenChoice) => void;
  readonly draftMemory: DraftMemory;
  readonly system: ShellSettings;
}

export function ScreenSwitch(props: ScreenSwitchProps) {
  const screen = chooseScreen(props.choice, props.client);
  const content = <ScreenContent {...props} screen={screen} />;
  // A chunk that fails to load empties only the lazily loaded screen; the next screen starts afresh.
  return screen.kind === 'history' || screen.kind === 'postgame' || screen.kind === 'game' || screen.kind === 'postgameAuto' ? (
    <ViewErrorBoundary key={screen.kind}>{content}</ViewErrorBoundary>
  ) : (
    content
  );
}

function ScreenContent(props: ScreenSwitchProps & { readonly screen: Screen }) {
  const { client, champions, assistance, account, setChoice, draftMemory, system, screen } = props;
  const { t } = useI18n();
  const openHistory = () => setChoice({ kind: 'history' });
  const openMatch = (matchId: string) => setChoice({ kind: 'postgame', matchId });

  switch (screen.kind) {
    case 'history':
      return (
        <HistoryView account={account} champions={champions} onOpen={openMatch} onBack={() => setChoice({ kind: 'auto' })} />
      );
    case 'postgame':
      return (
        <PostgameView account={account} champions={champions} matchId={screen.matchId} endedAfter={null} onBack={openHistory} />
      );
    case 'home':
      return (
        <HomeView
          title={t(screen.title)}
          body={t(screen.body)}
          account={account}
          champions={champions}
          platform={client.connection.status === 'connected' ? client.connection.platform : null}
          onOpenMatch={openMatch}
          onOpenHistory={openHistory}
          system={system}
        />
      );
    case 'draft':
      return (
        <DraftView
          draft={screen.draft}
          champions={champions}
          pickable={client.pickableChampionIds}
          profile={account.state.status === 'signedIn' ? account.state.profile : null}
          settings={account.settings}
          // A failed change leaves the settings as they were; nothing more to show.
          onFlashKey={(flashKey) => void account.updateSettings({ flashKey }).catch(() => {})}
          meta={assistance.meta}
          traits={assistance.traits}
          tier={assistance.tier}
        />
      );
    case 'status':
      return <StatusPanel title={t(screen.title)} body={t(screen.body)} />;
    case 'game':
      return (
        <GameView
          account={account}
          champions={champions}
          draft={draftMemory.lastDraft}
          meta={assistance.meta}
          traits={assistance.traits}
        />
      );
    case 'postgameAuto':
      return (
        <PostgameView
          account={account}
          champions={champions}
          matchId={null}
          endedAfter={draftMemory.gameStartedAt}
          onBack={null}
        />
      );
  }
}
