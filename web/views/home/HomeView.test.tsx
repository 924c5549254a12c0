// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ChampionData } from '../../data/championData';
import type { Backfill, LocalIdentity } from '../../server/records';
import type { AccountHolder, AccountState } from '../../server/useAccount';
import { fakeAccount, linkedAccount, me, profile, signedIn } from '../../test-support/account-fixtures';
import { renderIn, shellSettings } from '../../test-support/render-i18n';
import { installFakeHost, type FakeHost } from '../../test-support/fake-host';
import { phaseEvent, statusEvent } from '../../test-support/lcu-events';
import { App } from '../App';
import { HomeView } from './HomeView';

const NO_CHAMPIONS: ChampionData = { status: 'loading' };
const IDENTITY: LocalIdentity = { puuid: 'client-puuid-00000000000000', gameName: 'Lark', tagLine: 'EUW' };

let host: FakeHost | undefined;

afterEach(() => {
  cleanup();
  host?.uninstall();
  host = undefined;
  localStorage.clear();
});

function home(account: AccountHolder, platform: string | null = 'euw1') {
  return (
    <HomeView
      title="Larkspiral"
      body="Open League of Legends to see your draft live."
      account={account}
      champions={NO_CHAMPIONS}
      platform={platform}
      onOpenMatch={() => {}}
      onOpenHistory={() => {}}
      system={shellSettings()}
    />
  );
}

function card() {
  return document.querySelector('.card') as HTMLElement;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('HomeView card', () => {
  it('shows the status block, the link invitation and the settings while searching', () => {
    renderIn('en_US', home(fakeAccount({ status: 'anonymous' }), null));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Larkspiral');
    expect(document.querySelector('.home > .status .status__body')?.textContent).toBe(
      'Open League of Legends to see your draft live.',
    );
    expect(within(card()).getByRole('heading', { level: 2 }).textContent).toBe('Your account');
    expect(within(card()).getByText(/^Link your account to see your profile/).className).toBe('muted small');
    const link = within(card()).getByRole('button', { name: 'Link account' });
    expect(link.className).toBe('primary');
    expect(document.querySelector('.home > details.settings')).not.toBeNull();
  });

  it.each<[AccountState['status'], string]>([
    ['loading', 'Loading meta data…'],
    ['offline', 'No connection to Larkspiral: your profile is not available right now.'],
  ])('shows the %s state without the link flow', (status, text) => {
    renderIn('en_US', home(fakeAccount({ status } as AccountState)));
    expect(within(card()).getByText(text).className).toBe('muted');
    expect(card().querySelector('.link-flow')).toBeNull();
    expect(within(card()).queryByRole('button')).toBeNull();
  });

  it('heads the card with the active account, refreshes it, and offers to link another', () => {
    const account = fakeAccount(
      signedIn(me([linkedAccount({ isActive: false, puuid: 'other', gameName: 'Other' }), linkedAccount()])),
    );
    renderIn('en_US', home(account));
    expect(within(card()).getByRole('heading', { level: 2 }).textContent).toBe('Lark#EUW');
    expect(card().querySelector('.card__head .muted.small')?.textContent).toBe('EUW');
    fireEvent.click(within(card()).getByRole('button', { name: 'Refresh' }));
    expect(account.refresh).toHaveBeenCalledWith('puuid-main-0000000000000000');
    expect(card().querySelector('.profile')).not.toBeNull();
    expect(within(card()).getByRole('button', { name: 'Link another account' }).className).toBe('');
    expect(within(card()).queryByText(/^Link your account/)).toBeNull();
  });

  it('treats a signed-in player without an active account as account-less', () => {
    renderIn('en_US', home(fakeAccount(signedIn(me([linkedAccount({ isActive: false })]), null))));
    expect(within(card()).getByRole('heading', { level: 2 }).textContent).toBe('Your account');
    expect(card().querySelector('.card__head span')).toBeNull();
    expect(within(card()).queryByRole('button', { name: 'Refresh' })).toBeNull();
    expect(card().querySelector('.profile')).toBeNull();
    expect(within(card()).getByRole('button', { name: 'Link another account' }).className).toBe('');
  });

  it('leaves the platform label empty for a key outside the table, and shows no profile when it failed to load', () => {
    renderIn('en_US', home(fakeAccount(signedIn(me([linkedAccount({ platform: 'pbe1' })]), null))));
    expect(card().querySelector('.card__head .muted.small')?.textContent).toBe('');
    expect(card().querySelector('.profile')).toBeNull();
    expect(card().querySelector('.link-flow')).not.toBeNull();
  });

  it.each<[string, Backfill | null, { refresh: boolean; banner: string | null; failed: boolean }]>([
    ['pending', { status: 'pending', matchesFetched: 0 }, { refresh: false, banner: 'Analysing your games… (0 checked)', failed: false }],
    ['running', { status: 'running', matchesFetched: 1234 }, { refresh: false, banner: 'Analysing your games… (1234 checked)', failed: false }],
    ['failed', { status: 'failed', matchesFetched: 40 }, { refresh: true, banner: null, failed: true }],
    ['done', { status: 'done', matchesFetched: 40 }, { refresh: true, banner: null, failed: false }],
    ['absent', null, { refresh: true, banner: null, failed: false }],
  ])('with the backfill %s', (_name, backfill, expected) => {
    renderIn('en_US', home(fakeAccount(signedIn(me([linkedAccount({ backfill })])))));
    expect(within(card()).queryByRole('button', { name: 'Refresh' }) !== null).toBe(expected.refresh);
    expect(card().querySelector('.banner.small')?.textContent ?? null).toBe(expected.banner);
    expect(within(card()).queryByText('Your profile could not be updated. It will be retried later.') !== null).toBe(
      expected.failed,
    );
  });
});

describe('AccountLinkFlow', () => {
  it('stops at "open the client" without a client account, and without a platform; nothing is linked', async () => {
    const account = fakeAccount({ status: 'anonymous' });
    const view = renderIn('en_US', home(account));
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('Open the LoL client and sign in to link your account.');
    expect(alert.className).toBe('bad small');

    account.readIdentity.mockResolvedValue(IDENTITY);
    view.rerender(home(account, null));
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    await waitFor(() => expect(account.readIdentity).toHaveBeenCalledTimes(2));
    expect((await screen.findByRole('alert')).textContent).toBe('Open the LoL client and sign in to link your account.');
    expect(account.link).not.toHaveBeenCalled();
  });

  it('reads, asks, links, and comes back to the button', async () => {
    const account = fakeAccount({ status: 'anonymous' });
    const reading = deferred<LocalIdentity | 'needsClient'>();
    account.readIdentity.mockReturnValue(reading.promise);
    const linking = deferred<string | null>();
    account.link.mockReturnValue(linking.promise);
    renderIn('en_US', home(account));

    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    const busy = screen.getByRole('button', { name: 'Reading your account from the client…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    await act(async () => reading.resolve(IDENTITY));

    const box = screen.getByRole('alertdialog');
    expect(box.className).toBe('confirm');
    expect(within(box).getByText('Link Lark#EUW (EUW)?')).toBeTruthy();
    fireEvent.click(within(box).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(account.link).not.toHaveBeenCalled();

    account.readIdentity.mockResolvedValue(IDENTITY);
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Link' }));
    expect(account.link).toHaveBeenCalledWith(IDENTITY, 'euw1');
    expect((screen.getByRole('button', { name: 'Reading your account from the client…' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => linking.resolve(null));
    expect(screen.getByRole('button', { name: 'Link account' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['FORBIDDEN', 'The client is signed in to another account, or this account is linked to another user.'],
    ['NOT_FOUND', 'Riot cannot find that Riot ID.'],
    ['RIOT_UNAVAILABLE', 'Riot cannot be reached right now. Try again later.'],
    ['RATE_LIMITED', 'Could not complete: RATE_LIMITED'],
    ['OFFLINE', 'Could not complete: OFFLINE'],
    ['INTERNAL', 'Could not complete: INTERNAL'],
  ])('shows a refusal %s and lets the player start over', async (code, text) => {
    const account = fakeAccount(signedIn());
    account.readIdentity.mockResolvedValue(IDENTITY);
    account.link.mockResolvedValue(code);
    renderIn('en_US', home(account));
    fireEvent.click(screen.getByRole('button', { name: 'Link another account' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Link' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    const again = screen.getByRole('button', { name: 'Link another account' }) as HTMLButtonElement;
    expect(again.disabled).toBe(false);
    fireEvent.click(again);
    await screen.findByRole('alertdialog');
    expect(account.readIdentity).toHaveBeenCalledTimes(2);
  });

  it('keeps the box when the client goes away, shows "?" and links nothing until it is back', async () => {
    const account = fakeAccount({ status: 'anonymous' });
    account.readIdentity.mockResolvedValue(IDENTITY);
    const view = renderIn('en_US', home(account));
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    await screen.findByRole('alertdialog');

    view.rerender(home(account, null));
    const box = screen.getByRole('alertdialog');
    expect(within(box).getByText('Link Lark#EUW (?)?')).toBeTruthy();
    fireEvent.click(within(box).getByRole('button', { name: 'Link' }));
    expect(account.link).not.toHaveBeenCalled();
    expect(screen.getByRole('alertdialog')).toBe(box);

    view.rerender(home(account, 'na1'));
    expect(within(box).getByText('Link Lark#EUW (NA)?')).toBeTruthy();
    fireEvent.click(within(box).getByRole('button', { name: 'Link' }));
    expect(account.link).toHaveBeenCalledWith(IDENTITY, 'na1');
  });

  it('writes the refusal in the language the player switches to', async () => {
    const account = fakeAccount({ status: 'anonymous' });
    renderIn('en_US', home(account));
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    await screen.findByRole('alert');
    fireEvent.change(screen.getByRole('combobox', { name: 'Language' }), { target: { value: 'es_ES' } });
    expect(screen.getByRole('alert').textContent).toBe('Abre el cliente de LoL e inicia sesión para vincular tu cuenta.');
  });
});

describe('the link flow across screens', () => {
  it('lasts while the screens of the home view change, and starts afresh after another screen', async () => {
    host = installFakeHost();
    renderIn('en_US', <App />);
    await act(() => host!.settle());
    fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Open the LoL client and sign in to link your account.');

    await act(async () => {
      host!.pushLcuEvent(statusEvent('connected', 'EUW'));
      host!.pushLcuEvent(phaseEvent('Matchmaking'));
      await host!.settle();
    });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('In queue');
    expect(screen.getByRole('alert')).toBeTruthy();

    await act(async () => {
      host!.pushLcuEvent(phaseEvent('ChampSelect'));
      await host!.settle();
    });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Champion select');
    await act(async () => {
      host!.pushLcuEvent(phaseEvent('Lobby'));
      await host!.settle();
    });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Home');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Link account' })).toBeTruthy();
  });
});
