// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { I18nProvider, useI18n } from '../i18n/I18nProvider';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import type { ClientView } from './client-state';
import { loadAutostartBinding, loadProcessBinding, loadUpdaterBinding } from './facilities';
import { useShellSettings, useTrayLabels, useUpdater } from './shellServices';

let host: FakeHost | undefined;
// Bindings load once per page; loading them up front keeps every answer a microtask away.
beforeAll(async () => {
  const loader = installFakeHost();
  try {
    await Promise.all([loadAutostartBinding(), loadUpdaterBinding(), loadProcessBinding()]);
  } finally {
    loader.uninstall();
  }
});
afterEach(() => {
  cleanup();
  host?.uninstall();
  host = undefined;
  localStorage.clear();
});

const offer = (version: string) => ({ rid: 4, currentVersion: '0.1.0', version, date: null, body: null, rawJson: {} });

async function updaterAt(view: ClientView) {
  const hook = renderHook(({ v }) => useUpdater(v), { initialProps: { v: view } });
  await act(() => host!.settle());
  const go = async (v: ClientView) => {
    hook.rerender({ v });
    await act(() => host!.settle());
  };
  return { hook, go };
}

describe('useUpdater', () => {
  it('checks at start and on leaving the busy views only', async () => {
    host = installFakeHost();
    const { go } = await updaterAt('home');
    await go('queue');
    await go('draft');
    await go('in_game');
    await go('post_game');
    await go('home');
    expect(host.callsOf('plugin:updater|check')).toHaveLength(2);
  });

  it('hides an offer while busy and drops a check answered after the view turned busy', async () => {
    host = installFakeHost();
    host.defer('plugin:updater|check');
    const { hook, go } = await updaterAt('home');
    await go('draft');
    host.deferred()[0]!.resolve(offer('0.2.0'));
    await act(() => host!.settle());
    expect(hook.result.current.state).toEqual({ kind: 'none' });
    await go('post_game');
    host.deferred().at(-1)!.resolve(offer('0.2.0'));
    await act(() => host!.settle());
    expect(hook.result.current.state).toEqual({ kind: 'available', version: '0.2.0' });
    await go('loading');
    expect(hook.result.current.state).toEqual({ kind: 'none' });
    act(() => hook.result.current.install());
    expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(0);
  });

  it.each([
    ['the second check finds nothing', null, null, { kind: 'none' }],
    ['the download fails', offer('0.2.0'), 'network', { kind: 'error' }],
  ] as const)('install: %s', async (_name, second, downloadError, expected) => {
    host = installFakeHost();
    host.respond('plugin:updater|check', offer('0.2.0'));
    const { hook } = await updaterAt('home');
    expect(hook.result.current.state).toEqual({ kind: 'available', version: '0.2.0' });
    host.respond('plugin:updater|check', second);
    if (downloadError) host.fail('plugin:updater|download_and_install', downloadError);
    act(() => hook.result.current.install());
    expect(hook.result.current.state).toEqual({ kind: 'installing' });
    await act(() => host!.settle());
    await act(() => host!.settle());
    expect(hook.result.current.state).toEqual(expected);
  });

  it('starts no check while installing and ignores one answered after the install began', async () => {
    host = installFakeHost();
    host.defer('plugin:updater|check');
    const { hook, go } = await updaterAt('home');
    const started = host.deferred()[0]!;
    host.reset('plugin:updater|check');
    host.respond('plugin:updater|check', offer('0.2.0'));
    host.defer('plugin:updater|download_and_install');
    // The button is pressed while the first check is still out (its offer came from an earlier run).
    act(() => hook.result.current.install());
    for (let i = 0; i < 5; i += 1) await act(() => host!.settle());
    started.resolve(offer('0.2.0'));
    await act(() => host!.settle());
    expect(hook.result.current.state).toEqual({ kind: 'installing' });
    const checks = host.callsOf('plugin:updater|check').length;
    await go('draft');
    await go('post_game');
    expect(host.callsOf('plugin:updater|check')).toHaveLength(checks);
    expect(hook.result.current.state).toEqual({ kind: 'installing' });
    act(() => hook.result.current.install());
    await act(() => host!.settle());
    expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(1);
  });

  it('downloads with a channel and the offer id, then restarts', async () => {
    host = installFakeHost();
    host.respond('plugin:updater|check', offer('0.2.0'));
    host.respond('plugin:updater|download_and_install', null);
    const { hook } = await updaterAt('home');
    act(() => hook.result.current.install());
    for (let i = 0; i < 10; i += 1) await act(() => host!.settle());
    const [download] = host.callsOf('plugin:updater|download_and_install');
    expect(download!.args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 4 });
    expect(host.callsOf('plugin:process|restart')).toHaveLength(1);
    expect(hook.result.current.state).toEqual({ kind: 'installing' });
  });
});

describe('useShellSettings and useTrayLabels', () => {
  const wrapper = ({ children }: { children: ReactNode }) => <I18nProvider>{children}</I18nProvider>;

  it('reads the stored choice exactly, tells the host, and reads autostart back after a change', async () => {
    host = installFakeHost();
    localStorage.setItem('larkspiral.closeToTray', 'TRUE');
    const hook = renderHook(() => useShellSettings());
    await act(() => host!.settle());
    expect(hook.result.current).toMatchObject({ available: true, autostart: false, closeToTray: false });
    host.respond('plugin:autostart|is_enabled', true);
    act(() => hook.result.current.setAutostart(true));
    act(() => hook.result.current.setCloseToTray(true));
    for (let i = 0; i < 3; i += 1) await act(() => host!.settle());
    expect(hook.result.current).toMatchObject({ autostart: true, closeToTray: true });
    expect(host.callsOf('plugin:autostart|enable')).toHaveLength(1);
    expect(host.callsOf('set_close_to_tray').map((c) => c.args)).toEqual([{ enabled: false }, { enabled: true }]);
    expect(localStorage.getItem('larkspiral.closeToTray')).toBe('true');
  });

  it('relabels the tray when the language changes', async () => {
    host = installFakeHost();
    localStorage.setItem('larkspiral.locale', 'es_ES');
    const hook = renderHook(() => (useTrayLabels(), useI18n()), { wrapper });
    await act(() => host!.settle());
    act(() => hook.result.current.setLocale('en_US'));
    await act(() => host!.settle());
    expect(host.callsOf('set_tray_labels').map((c) => c.args)).toEqual([
      { show: 'Mostrar Larkspiral', quit: 'Salir' },
      { show: 'Show Larkspiral', quit: 'Quit' },
    ]);
  });

  it('sends nothing from a plain browser but still stores the choice', async () => {
    const hook = renderHook(() => (useTrayLabels(), useUpdater('home'), useShellSettings()), { wrapper });
    act(() => hook.result.current.setCloseToTray(true));
    expect(hook.result.current).toMatchObject({ available: false, autostart: null, closeToTray: true });
    expect(localStorage.getItem('larkspiral.closeToTray')).toBe('true');
  });
});
