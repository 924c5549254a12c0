// Stand-in for the home view capability (account card with linking and profile,
// settings panel). It draws the status block and a bare account card: the heading
// with the active account's Riot ID and the link flow, enough to sign in.
import { useState } from 'react';
import type { ChampionData } from '../../data/championData';
import { platformLabel, isPlatform } from '../../host/platform';
import type { ShellSettings } from '../../host/shellServices';
import { useI18n } from '../../i18n/I18nProvider';
import { activeAccount, formatRiotId, type LocalIdentity } from '../../server/records';
import type { AccountHolder } from '../../server/useAccount';
import { StatusPanel } from '../StatusPanel';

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

export function HomeView({ title, body, account, platform }: HomeViewProps) {
  const { t } = useI18n();
  const { state } = account;
  const active = state.status === 'signedIn' ? activeAccount(state.me) : null;
  return (
    <section className="home" data-placeholder="home-view">
      <StatusPanel title={title} body={body} />
      <div className="card">
        <div className="card__head">
          <h2>{active ? formatRiotId(active) : t('account.title')}</h2>
        </div>
        {state.status === 'loading' && <p className="muted">{t('assistant.loading')}</p>}
        {state.status === 'offline' && <p className="muted">{t('account.offline')}</p>}
        {state.status === 'anonymous' && <p className="muted small">{t('account.linkIntro')}</p>}
        {(state.status === 'anonymous' || state.status === 'signedIn') && <LinkFlow account={account} platform={platform} />}
      </div>
    </section>
  );
}

type Flow =
  | { readonly kind: 'idle' }
  | { readonly kind: 'reading' }
  | { readonly kind: 'confirm'; readonly identity: LocalIdentity }
  | { readonly kind: 'error'; readonly text: string };

const OWN_TEXT_CODES = new Set(['FORBIDDEN', 'NOT_FOUND', 'RIOT_UNAVAILABLE']);

function LinkFlow({ account, platform }: { readonly account: AccountHolder; readonly platform: string | null }) {
  const { t } = useI18n();
  const [flow, setFlow] = useState<Flow>({ kind: 'idle' });
  const signedIn = account.state.status === 'signedIn';

  const read = async () => {
    setFlow({ kind: 'reading' });
    const identity = await account.readIdentity();
    setFlow(identity === 'needsClient' || !platform ? { kind: 'error', text: t('account.needsClient') } : { kind: 'confirm', identity });
  };
  const link = async (identity: LocalIdentity) => {
    if (!platform) return;
    setFlow({ kind: 'reading' });
    const code = await account.link(identity, platform);
    if (code === null) setFlow({ kind: 'idle' });
    else setFlow({ kind: 'error', text: OWN_TEXT_CODES.has(code) ? t(`account.error.${code}`) : t('account.error.generic', { code }) });
  };

  if (flow.kind === 'confirm') {
    const label = platform && isPlatform(platform) ? platformLabel(platform) : (platform ?? '?');
    return (
      <div className="link-flow">
        <div className="confirm" role="alertdialog">
          <p>{t('account.linkConfirm', { riotId: formatRiotId(flow.identity), platform: label })}</p>
          <button type="button" className="primary" onClick={() => void link(flow.identity)}>
            {t('account.linkYes')}
          </button>
          <button type="button" onClick={() => setFlow({ kind: 'idle' })}>
            {t('setup.cancel')}
          </button>
        </div>
      </div>
    );
  }
  return (
    <div className="link-flow">
      <button type="button" className={signedIn ? undefined : 'primary'} disabled={flow.kind === 'reading'} onClick={() => void read()}>
        {flow.kind === 'reading' ? t('account.reading') : t(signedIn ? 'account.linkAnother' : 'account.link')}
      </button>
      {flow.kind === 'error' && (
        <p className="bad small" role="alert">
          {flow.text}
        </p>
      )}
    </div>
  );
}
