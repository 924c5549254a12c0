import type { ChampionData } from '../../data/championData';
import { isPlatform, platformLabel } from '../../host/platform';
import type { ShellSettings } from '../../host/shellServices';
import { useI18n } from '../../i18n';
import { activeAccount, formatRiotId } from '../../server/records';
import { isSynchronising, type AccountHolder } from '../../server/useAccount';
import { ProfilePanel } from '../profile/ProfilePanel';
import { SettingsPanel } from '../settings/SettingsPanel';
import { StatusPanel } from '../StatusPanel';
import { AccountLinkFlow } from './AccountLinkFlow';

export interface HomeViewProps {
  readonly title: string;
  readonly body: string;
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly platform: string | null;
  readonly onOpenMatch: (matchId: string) => void;
  readonly onOpenHistory: () => void;
  readonly system: ShellSettings;
}

/** What the program waits for, the account card and the settings. */
export function HomeView({ title, body, account, champions, platform, onOpenMatch, onOpenHistory, system }: HomeViewProps) {
  const { t } = useI18n();
  const { state } = account;
  const active = state.status === 'signedIn' ? activeAccount(state.me) : null;
  const syncing = isSynchronising(active);

  return (
    <section className="home">
      <StatusPanel title={title} body={body} />
      <div className="card">
        <div className="card__head">
          <h2>{active ? formatRiotId(active) : t('account.title')}</h2>
          {active && <span className="muted small">{isPlatform(active.platform) ? platformLabel(active.platform) : ''}</span>}
          {active && !syncing && (
            <button type="button" className="link" onClick={() => void account.refresh(active.puuid).catch(() => {})}>
              {t('profile.refresh')}
            </button>
          )}
        </div>
        {state.status === 'loading' && <p className="muted">{t('assistant.loading')}</p>}
        {state.status === 'offline' && <p className="muted">{t('account.offline')}</p>}
        {state.status === 'anonymous' && <p className="muted small">{t('account.linkIntro')}</p>}
        {syncing && <p className="banner small">{t('profile.syncing', { n: active?.backfill?.matchesFetched ?? 0 })}</p>}
        {active?.backfill?.status === 'failed' && <p className="bad small">{t('profile.syncFailed')}</p>}
        {state.status === 'signedIn' && state.profile && (
          <ProfilePanel profile={state.profile} champions={champions} onOpenMatch={onOpenMatch} onOpenHistory={onOpenHistory} />
        )}
        {(state.status === 'anonymous' || state.status === 'signedIn') && <AccountLinkFlow account={account} platform={platform} />}
      </div>
      <SettingsPanel account={account} system={system} />
    </section>
  );
}
