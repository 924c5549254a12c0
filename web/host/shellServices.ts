// Stand-in for the shell services capability (update check and install,
// autostart, close to tray, tray labels). Nothing reaches the host: no offer is
// ever made and the application settings stay hidden.
import type { ClientView } from '../views/clientLink';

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

const NO_UPDATE: Updater = { state: { kind: 'none' }, install: () => {} };
const HIDDEN: ShellSettings = {
  available: false,
  autostart: null,
  setAutostart: () => {},
  closeToTray: false,
  setCloseToTray: () => {},
};

export function useUpdater(_view: ClientView): Updater {
  return NO_UPDATE;
}

export function useShellSettings(): ShellSettings {
  return HIDDEN;
}

export function useTrayLabels(): void {}
