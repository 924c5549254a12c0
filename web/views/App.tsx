import { Suspense, useMemo } from 'react';
import { useChampionData } from '../data/championData';
import { useShellSettings, useTrayLabels, useUpdater } from '../host/shellServices';
import { useI18n } from '../i18n/I18nProvider';
import { useAccount } from '../server/useAccount';
import { useStatsBundle } from '../server/useStatsBundle';
import { AppHeader } from './AppHeader';
import { useClientState } from './clientLink';
import { buildTraits, type TraitsMap } from './engineLink';
import { ScreenSwitch } from './ScreenSwitch';
import { UpdateBanner } from './UpdateBanner';
import { useScreenMemory } from './useScreenMemory';

const NO_TRAITS: TraitsMap = new Map();

/** The root: wires every long-lived holder once and draws the frame. */
export function App() {
  const { t, locale } = useI18n();
  const client = useClientState();
  const champions = useChampionData(locale);
  const account = useAccount(client.gameflowPhase);
  const tier = account.settings.tier;
  const platform = client.connection.status === 'connected' ? client.connection.platform : null;
  const meta = useStatsBundle(platform, tier);
  const system = useShellSettings();
  useTrayLabels();
  const updater = useUpdater(client.view);
  const traits = useMemo(
    () => (champions.status === 'ready' ? buildTraits([...champions.byId.values()]) : NO_TRAITS),
    [champions],
  );
  const assistance = useMemo(() => ({ meta, traits, tier }), [meta, traits, tier]);
  const { choice, setChoice, draftMemory } = useScreenMemory(client.view, client.draft);

  return (
    <div className="app">
      <a className="skip" href="#main">
        {t('a11y.skip')}
      </a>
      <AppHeader client={client} champions={champions} />
      <UpdateBanner updater={updater} />
      <main className="main" id="main" tabIndex={-1}>
        <Suspense fallback={<p className="muted">{t('assistant.loading')}</p>}>
          <ScreenSwitch
            client={client}
            champions={champions}
            assistance={assistance}
            account={account}
            choice={choice}
            setChoice={setChoice}
            draftMemory={draftMemory}
            system={system}
          />
        </Suspense>
      </main>
      <footer className="legal">{t('legal.notice')}</footer>
    </div>
  );
}
