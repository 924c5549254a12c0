import { useCallback, useEffect, useRef, useState } from 'react';
import { isPlatform, platformLabel } from '../../host/platform';
import type { ShellSettings } from '../../host/shellServices';
import { LOCALE_NAMES, LOCALES, isLocale, useI18n } from '../../i18n';
import { TIER_BUCKETS, formatRiotId, type LinkedAccount, type TierBucket } from '../../server/records';
import type { AccountHolder } from '../../server/useAccount';
import { ConfirmBox } from '../ConfirmBox';
import { LicencesPanel } from './LicencesPanel';

export interface SettingsPanelProps {
  readonly account: AccountHolder;
  readonly system: ShellSettings;
}

const FLASH_KEYS = ['D', 'F'] as const;

function isTierBucket(value: string): value is TierBucket {
  return (TIER_BUCKETS as readonly string[]).includes(value);
}

/** A slider value on the 0.1 grid, so the server gets 0.3 and not 0.30000000000000004. */
function sliderValue(text: string): number | null {
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.min(1, Math.max(0, Math.round(value * 10) / 10));
}

/** Every setting the player can change, and the account's housekeeping. */
export function SettingsPanel({ account, system }: SettingsPanelProps) {
  const { t, locale, setLocale } = useI18n();
  const { state, settings } = account;
  const signedIn = state.status === 'signedIn';

  return (
    <details className="settings">
      <summary>{t('settings.title')}</summary>
      {state.status === 'signedIn' && <LinkedAccounts accounts={state.me.accounts} account={account} />}
      <label className="setting">
        <span>{t('settings.language')}</span>
        <select value={locale} onChange={(event) => isLocale(event.target.value) && setLocale(event.target.value)}>
          {LOCALES.map((key) => (
            <option key={key} value={key}>
              {LOCALE_NAMES[key]}
            </option>
          ))}
        </select>
      </label>
      <label className="setting">
        <span>{t('settings.tier')}</span>
        <select
          value={settings.tier}
          onChange={(event) => {
            const tier = event.target.value;
            if (isTierBucket(tier)) void account.updateSettings({ tier }).catch(() => {});
          }}
        >
          {TIER_BUCKETS.map((tier) => (
            <option key={tier} value={tier}>
              {t(`web.tier.${tier}`)}
            </option>
          ))}
        </select>
      </label>
      <div className="setting">
        <span>{t('settings.metaVsPool')}</span>
        <span className="slider">
          <span className="small muted">{t('settings.meta')}</span>{' '}
          <MetaVsPoolSlider
            value={settings.metaVsPool}
            label={t('settings.metaVsPool')}
            onCommit={(metaVsPool) => void account.updateSettings({ metaVsPool }).catch(() => {})}
          />{' '}
          <span className="small muted">{t('settings.myPool')}</span>
        </span>
      </div>
      <label className="setting">
        <span>{t('settings.flashKey')}</span>
        <select
          value={settings.flashKey}
          onChange={(event) => {
            const flashKey = FLASH_KEYS.find((key) => key === event.target.value);
            if (flashKey) void account.updateSettings({ flashKey }).catch(() => {});
          }}
        >
          {FLASH_KEYS.map((key) => (
            <option key={key} value={key}>
              {key}
            </option>
          ))}
        </select>
      </label>
      {system.available && (
        <>
          <h3>{t('settings.app')}</h3>
          <label className="setting">
            <span>{t('settings.autostart')}</span>
            <input
              type="checkbox"
              checked={system.autostart === true}
              disabled={system.autostart === null}
              onChange={(event) => system.setAutostart(event.target.checked)}
            />
          </label>
          <label className="setting">
            <span>{t('settings.closeToTray')}</span>
            <input
              type="checkbox"
              checked={system.closeToTray}
              onChange={(event) => system.setCloseToTray(event.target.checked)}
            />
          </label>
        </>
      )}
      {signedIn && <Privacy account={account} />}
      <LicencesPanel />
    </details>
  );
}

/**
 * The slider follows the pointer or the keys freely and sends one change when the player lets go
 * (pointer or key release, or leaving the control), not one per step: each step would be a request,
 * and the thumb would jump back to the server's value in the middle of a drag.
 */
function MetaVsPoolSlider({ value, label, onCommit }: { readonly value: number; readonly label: string; readonly onCommit: (value: number) => void }) {
  const [moving, setMoving] = useState<number | null>(null);
  const latest = useRef<{ moving: number | null; value: number; onCommit: (value: number) => void }>({ moving, value, onCommit });
  latest.current = { moving, value, onCommit };

  const commit = useCallback(() => {
    const { moving: chosen, value: held, onCommit: send } = latest.current;
    if (chosen === null) return;
    latest.current.moving = null;
    setMoving(null);
    if (chosen !== held) send(chosen);
  }, []);

  // A drag may end outside the control.
  const dragging = moving !== null;
  useEffect(() => {
    if (!dragging) return;
    window.addEventListener('pointerup', commit);
    return () => window.removeEventListener('pointerup', commit);
  }, [dragging, commit]);

  return (
    <input
      type="range"
      min={0}
      max={1}
      step={0.1}
      value={moving ?? value}
      aria-label={label}
      onChange={(event) => {
        const next = sliderValue(event.target.value);
        if (next !== null) setMoving(next);
      }}
      onPointerUp={commit}
      onKeyUp={commit}
      onBlur={commit}
    />
  );
}

function LinkedAccounts({ accounts, account }: { readonly accounts: readonly LinkedAccount[]; readonly account: AccountHolder }) {
  const { t } = useI18n();
  return (
    <>
      <h3>{t('settings.accounts')}</h3>
      <ul className="accounts">
        {accounts.map((linked) => (
          <li key={linked.puuid}>
            {formatRiotId(linked)}{' '}
            <span className="muted small">
              {isPlatform(linked.platform) ? platformLabel(linked.platform) : linked.platform} · {t('account.verifiedLcu')}
            </span>{' '}
            {linked.isActive ? (
              <span className="good small">{t('account.active')}</span>
            ) : (
              <button type="button" onClick={() => void account.activate(linked.puuid).catch(() => {})}>
                {t('account.use')}
              </button>
            )}{' '}
            <button type="button" onClick={() => void account.unlink(linked.puuid).catch(() => {})}>
              {t('account.unlink')}
            </button>
          </li>
        ))}
      </ul>
    </>
  );
}

type PrivacyMessage = { readonly kind: 'exported'; readonly path: string } | { readonly kind: 'failed' } | null;

function Privacy({ account }: { readonly account: AccountHolder }) {
  const { t } = useI18n();
  const [message, setMessage] = useState<PrivacyMessage>(null);
  const [confirmingDelete, setConfirmingDelete] = useState(false);

  // Not disabled while running: each press exports again, and the last to finish speaks.
  const exportData = () => {
    account.exportData().then(
      (path) => setMessage(path === null ? null : { kind: 'exported', path }),
      () => setMessage({ kind: 'failed' }),
    );
  };

  const deleteAccount = () => {
    // A refusal leaves the box open, so the player can try again or cancel.
    account.deleteAccount().then(
      () => setConfirmingDelete(false),
      () => {},
    );
  };

  return (
    <>
      <h3>{t('settings.privacy')}</h3>
      <div className="row">
        <button type="button" onClick={exportData}>
          {t('account.export')}
        </button>
        <button type="button" onClick={() => void account.logout().catch(() => {})}>
          {t('account.logout')}
        </button>
        <button type="button" className="danger" onClick={() => setConfirmingDelete(true)}>
          {t('account.delete')}
        </button>
      </div>
      {message && (
        <p className="small" role="status">
          {message.kind === 'exported' ? t('account.exported', { path: message.path }) : t('account.exportFailed')}
        </p>
      )}
      {confirmingDelete && (
        <ConfirmBox>
          <p>{t('account.deleteConfirm')}</p>
          <button type="button" className="danger" onClick={deleteAccount}>
            {t('account.deleteYes')}
          </button>{' '}
          {/* Focus on the harmless answer: a stray key press must not delete everything. */}
          <button type="button" data-initial-focus onClick={() => setConfirmingDelete(false)}>
            {t('setup.cancel')}
          </button>
        </ConfirmBox>
      )}
    </>
  );
}
