// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../i18n/I18nProvider';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import { champSelectEvent, champSelectSnapshot, phaseEvent, statusEvent } from '../test-support/lcu-events';
import { INITIAL_CLIENT_STATE } from '../host';
import { App } from './App';
import { EMPTY_DRAFT_MEMORY, type ScreenChoice } from './screenChoice';
import { ScreenSwitch } from './ScreenSwitch';
import { mount } from './mount';
import { accountHolder } from '../test-support/view-stubs';

let host: FakeHost | undefined;

// The services the root loads from are out of reach here: every request fails at once.
beforeEach(() => {
  vi.stubGlobal('fetch', () => Promise.reject(new TypeError('offline')));
});

afterEach(() => {
  vi.unstubAllGlobals();
  cleanup();
  host?.uninstall();
  host = undefined;
  localStorage.clear();
});

function renderApp() {
  localStorage.setItem('larkspiral.locale', 'en_US');
  return render(
    <I18nProvider>
      <App />
    </I18nProvider>,
  );
}

describe('App', () => {
  it('shows the searching home screen in a plain browser', () => {
    renderApp();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Larkspiral');
    expect(screen.getByText('Open League of Legends to see your draft live.')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Looking for the LoL client…');
    expect(screen.getByRole('link', { name: 'Skip to content' }).getAttribute('href')).toBe('#main');
    expect(document.querySelector('main#main')?.getAttribute('tabindex')).toBe('-1');
    expect(document.querySelector('footer.legal')?.textContent).toMatch(/^Larkspiral isn't endorsed by Riot Games/);
  });

  it('follows the replay into champion select, and a status screen before the first snapshot', async () => {
    host = installFakeHost();
    host.record(statusEvent('connected', 'EUW'));
    host.record(phaseEvent('ChampSelect'));
    renderApp();
    await act(() => host!.settle());
    expect(screen.getByRole('status').textContent).toBe('Connected to the LoL client (EUW)');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Champion select');
    expect(screen.getByText('Waiting for draft data…')).toBeTruthy();

    await act(async () => {
      host!.pushLcuEvent(champSelectEvent(champSelectSnapshot()));
      await host!.settle();
    });
    expect(document.querySelector('section.draft')).not.toBeNull();
    expect(screen.getByText('Bans and picks')).toBeTruthy();
  });

  it('shows the test server as unsupported in the badge and on the home screen', async () => {
    host = installFakeHost();
    host.record(statusEvent('connected', 'pbe'));
    host.record(phaseEvent('Lobby'));
    renderApp();
    await act(() => host!.settle());
    const text = "You're on the PBE. There is no reliable data for this server, so Larkspiral is off.";
    expect(screen.getByRole('status').className).toBe('badge badge--warn');
    expect(screen.getByRole('status').textContent).toBe(text);
    expect(document.querySelector('.status__body')?.textContent).toBe(text);
  });

  it('shows the game view when the client is in game', async () => {
    host = installFakeHost();
    host.record(statusEvent('connected', 'EUW'));
    host.record(phaseEvent('InProgress'));
    renderApp();
    await act(() => host!.settle());
    // The first load of a view chunk is transformed on demand; on a loaded machine that takes a while.
    expect(await screen.findByText('Loading screen', {}, { timeout: 10_000 })).toBeTruthy();
  });
});

describe('ScreenSwitch', () => {
  it('shows the waiting text while the post-game chunk loads, and history and report lead back', async () => {
    localStorage.setItem('larkspiral.locale', 'en_US');
    const chosen: ScreenChoice[] = [];
    const props = {
      client: INITIAL_CLIENT_STATE,
      champions: { status: 'error' } as const,
      assistance: { meta: { status: 'unavailable' } as const, traits: new Map(), tier: 'emerald_plus' as const },
      account: accountHolder(),
      setChoice: (c: ScreenChoice) => chosen.push(c),
      draftMemory: EMPTY_DRAFT_MEMORY,
      system: undefined as never,
    };
    const view = (choice: ScreenChoice) => (
      <I18nProvider>
        <Suspense fallback={<p className="muted">{'Loading meta data…'}</p>}>
          <ScreenSwitch {...props} choice={choice} />
        </Suspense>
      </I18nProvider>
    );
    const { rerender } = render(view({ kind: 'history' }));
    expect(screen.getByText('Loading meta data…')).toBeTruthy();
    fireEvent.click(await screen.findByRole('button', { name: 'Back' }, { timeout: 10_000 }));
    rerender(view({ kind: 'postgame', matchId: 'EUW1_7' }));
    expect((await screen.findByRole('heading', {}, { timeout: 10_000 })).textContent).toBe('Post-game');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(chosen).toEqual([{ kind: 'auto' }, { kind: 'history' }]);
  });
});

describe('mount', () => {
  it('stops without a root element', () => {
    expect(() => mount(document.implementation.createHTMLDocument(''))).toThrow('Missing #root element');
  });
});
