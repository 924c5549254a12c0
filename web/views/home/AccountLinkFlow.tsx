import { useEffect, useRef, useState } from 'react';
import { isPlatform, platformLabel } from '../../host/platform';
import { useI18n } from '../../i18n';
import { formatRiotId, type LocalIdentity } from '../../server/records';
import type { AccountHolder } from '../../server/useAccount';
import { linkErrorText } from './linkErrorText';
import { ConfirmBox } from '../ConfirmBox';

export type LinkFlowState =
  | { readonly kind: 'idle' }
  | { readonly kind: 'reading' }
  | { readonly kind: 'confirm'; readonly identity: LocalIdentity }
  // The failure is kept as its code (null: no client account), so its text follows a change of language.
  | { readonly kind: 'error'; readonly code: string | null };

export interface AccountLinkFlowProps {
  readonly account: AccountHolder;
  readonly platform: string | null;
}

/** Reads the account signed in to the League client, asks, and links it. */
export function AccountLinkFlow({ account, platform }: AccountLinkFlowProps) {
  const { t } = useI18n();
  const [flow, setFlow] = useState<LinkFlowState>({ kind: 'idle' });
  const signedIn = account.state.status === 'signedIn';
  const currentPlatform = useRef(platform);
  useEffect(() => {
    currentPlatform.current = platform;
  }, [platform]);

  const start = async () => {
    setFlow({ kind: 'reading' });
    let identity: LocalIdentity | 'needsClient';
    try {
      identity = await account.readIdentity();
    } catch {
      identity = 'needsClient';
    }
    // The platform of this moment: the client may have gone while the identity was read.
    if (identity === 'needsClient' || currentPlatform.current === null) setFlow({ kind: 'error', code: null });
    else setFlow({ kind: 'confirm', identity });
  };

  const confirm = async (identity: LocalIdentity) => {
    if (platform === null) return;
    setFlow({ kind: 'reading' });
    let code: string | null;
    try {
      code = await account.link(identity, platform);
    } catch {
      code = 'INTERNAL';
    }
    setFlow(code === null ? { kind: 'idle' } : { kind: 'error', code });
  };

  if (flow.kind === 'confirm') {
    const label = platform === null ? '?' : isPlatform(platform) ? platformLabel(platform) : platform;
    return (
      <div className="link-flow">
        <ConfirmBox>
          <p>{t('account.linkConfirm', { riotId: formatRiotId(flow.identity), platform: label })}</p>
          <button type="button" className="primary" onClick={() => void confirm(flow.identity)}>
            {t('account.linkYes')}
          </button>{' '}
          <button type="button" onClick={() => setFlow({ kind: 'idle' })}>
            {t('setup.cancel')}
          </button>
        </ConfirmBox>
      </div>
    );
  }

  const reading = flow.kind === 'reading';
  return (
    <div className="link-flow">
      <button
        type="button"
        className={signedIn ? undefined : 'primary'}
        disabled={reading}
        onClick={() => void start()}
      >
        {t(reading ? 'account.reading' : signedIn ? 'account.linkAnother' : 'account.link')}
      </button>
      {flow.kind === 'error' && (
        <p className="bad small" role="alert">
          {flow.code === null ? t('account.needsClient') : linkErrorText(flow.code, t)}
        </p>
      )}
    </div>
  );
}
