// The desktop shell as the page drives it: update offer and install, start with
// the system, close to the tray, tray labels. Nothing reaches the host from a
// plain browser.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { isInsideHost } from './bridge';
import type { ClientView } from './client-state';
import { setCloseToTray as sendCloseToTray, setTrayLabels } from './commands';
import { autostart, processControl, updater } from './facilities';

export type UpdateState =
  | { readonly kind: 'none' }
  | { readonly kind: 'available'; readonly version: string }
  | { readonly kind: 'installing' }
  | { readonly kind: 'error' };

export interface Updater {
  readonly state: UpdateState;
  readonly install: () => void;
}

export interface ShellSettings {
  readonly available: boolean;
  readonly autostart: boolean | null;
  readonly setAutostart: (enabled: boolean) => void;
  readonly closeToTray: boolean;
  readonly setCloseToTray: (enabled: boolean) => void;
}

/** No update is checked, offered or installed while one of these is shown. */
export const BUSY_VIEWS: ReadonlySet<ClientView> = new Set(['draft', 'loading', 'in_game', 'reconnecting']);

const NONE: UpdateState = { kind: 'none' };
export const CLOSE_TO_TRAY_STORAGE_KEY = 'larkspiral.closeToTray';

export function useUpdater(view: ClientView): Updater {
  const [held, setHeld] = useState<UpdateState>(NONE);
  const busy = BUSY_VIEWS.has(view);
  const busyNow = useRef(busy);
  const wasBusy = useRef<boolean | null>(null);
  // Bumped when the view turns busy or an install starts, so a check answer that arrives later is
  // dropped.
  const checkGeneration = useRef(0);
  // While an install runs no other check starts, so the banner cannot offer the update again.
  const installing = useRef(false);

  useEffect(() => {
    busyNow.current = busy;
    const before = wasBusy.current;
    wasBusy.current = busy;
    if (busy) {
      checkGeneration.current += 1;
      return;
    }
    // Checks run at start and when leaving the busy views, never between two calm views.
    if (before === false || !isInsideHost() || installing.current) return;
    const generation = ++checkGeneration.current;
    updater.check().then(
      (update) => {
        if (update && generation === checkGeneration.current && !installing.current) {
          setHeld({ kind: 'available', version: update.version });
        }
      },
      () => {},
    );
  }, [busy]);

  const install = useCallback(() => {
    if (busyNow.current || !isInsideHost() || installing.current) return;
    installing.current = true;
    checkGeneration.current += 1;
    setHeld({ kind: 'installing' });
    void (async () => {
      try {
        const update = await updater.check();
        if (!update) {
          installing.current = false;
          setHeld(NONE);
          return;
        }
        await update.downloadAndInstall();
        await processControl.relaunch();
      } catch {
        installing.current = false;
        setHeld({ kind: 'error' });
      }
    })();
  }, []);

  return { state: busy ? NONE : held, install };
}

function readCloseToTray(): boolean {
  try {
    return globalThis.localStorage?.getItem(CLOSE_TO_TRAY_STORAGE_KEY) === 'true';
  } catch {
    return false;
  }
}

export function useShellSettings(): ShellSettings {
  const available = isInsideHost();
  const [autostartOn, setAutostartOn] = useState<boolean | null>(null);
  const [closeToTray, setCloseToTrayState] = useState(readCloseToTray);

  useEffect(() => {
    if (!available) return;
    let live = true;
    autostart.isEnabled().then(
      (enabled) => live && setAutostartOn(enabled),
      () => live && setAutostartOn(null),
    );
    return () => {
      live = false;
    };
  }, [available]);

  useEffect(() => {
    sendCloseToTray(closeToTray).catch(() => {});
  }, [closeToTray]);

  const setAutostart = useCallback(
    (enabled: boolean) => {
      if (!available) return;
      (enabled ? autostart.enable() : autostart.disable())
        .then(() => autostart.isEnabled())
        .then(setAutostartOn, () => {});
    },
    [available],
  );

  const setCloseToTray = useCallback((enabled: boolean) => {
    try {
      globalThis.localStorage?.setItem(CLOSE_TO_TRAY_STORAGE_KEY, enabled ? 'true' : 'false');
    } catch {
      // The choice then lasts for this session only.
    }
    setCloseToTrayState(enabled);
  }, []);

  return { available, autostart: autostartOn, setAutostart, closeToTray, setCloseToTray };
}

/** Keeps the tray menu's texts in the interface language. */
export function useTrayLabels(): void {
  const { t } = useI18n();
  useEffect(() => {
    setTrayLabels(t('tray.show'), t('tray.quit')).catch(() => {});
  }, [t]);
}
