// The host's built-in facilities, each reached through a binding that is its own file and is loaded
// the first time an operation of that facility runs.
import type { CheckOptions, Update } from './bindings/updater';
import { NOT_INSIDE_HOST, isInsideHost } from './bridge';

/** Shares one load between all callers; a failed load fails its callers and is tried again later. */
export function lazyModule<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    if (!loading) {
      const attempt = load();
      loading = attempt;
      attempt.catch(() => {
        if (loading === attempt) loading = null;
      });
    }
    return loading;
  };
}

// In a plain browser the bindings could only fail, so they are not even fetched.
function hostOnly<T>(load: () => Promise<T>): () => Promise<T> {
  const shared = lazyModule(load);
  return () => (isInsideHost() ? shared() : Promise.reject(NOT_INSIDE_HOST));
}

export const loadAutostartBinding = hostOnly(() => import('./bindings/autostart'));
export const loadUpdaterBinding = hostOnly(() => import('./bindings/updater'));
export const loadProcessBinding = hostOnly(() => import('./bindings/process'));

export const autostart = {
  isEnabled: (): Promise<boolean> => loadAutostartBinding().then((b) => b.isEnabled()),
  enable: (): Promise<void> => loadAutostartBinding().then((b) => b.enable()),
  disable: (): Promise<void> => loadAutostartBinding().then((b) => b.disable()),
};

export const updater = {
  check: (options?: CheckOptions): Promise<Update | null> => loadUpdaterBinding().then((b) => b.check(options)),
};

export const processControl = {
  relaunch: (): Promise<void> => loadProcessBinding().then((b) => b.relaunch()),
};

export type { CheckOptions, Update, UpdateMetadata } from './bindings/updater';
