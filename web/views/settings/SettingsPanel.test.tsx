// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveExport } from '../../host/commands';
import type { ShellSettings } from '../../host/shellServices';
import type { AccountHolder } from '../../server/useAccount';
import { fakeAccount, linkedAccount, me, signedIn } from '../../test-support/account-fixtures';
import { renderIn, shellSettings } from '../../test-support/render-i18n';
import { SettingsPanel } from './SettingsPanel';

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.unstubAllGlobals();
});

function panel(account: AccountHolder, system: ShellSettings = shellSettings()) {
  return <SettingsPanel account={account} system={system} />;
}

function captions() {
  return [...document.querySelectorAll('.settings > .setting > span:first-child, .settings > h3, .settings > details > summary')].map(
    (node) => node.textContent,
  );
}

function control(name: string) {
  return screen.getByRole(name.includes('↔') ? 'slider' : 'combobox', { name }) as HTMLInputElement | HTMLSelectElement;
}

function options(name: string) {
  return [...(screen.getByRole('combobox', { name }) as HTMLSelectElement).options].map((o) => o.textContent);
}

const THREE = me([
  linkedAccount({ puuid: 'a', gameName: 'First', tagLine: 'EUW', isActive: false }),
  linkedAccount({ puuid: 'b', gameName: 'Second', tagLine: '1', platform: 'kr', isActive: true }),
  linkedAccount({ puuid: 'c', gameName: 'Third', tagLine: 'X', platform: 'pbe1', isActive: false }),
], { tier: 'diamond', metaVsPool: 0.3, flashKey: 'F' });

describe('SettingsPanel layout', () => {
  it('shows an anonymous player in a browser only the settings and the licences, starting closed', () => {
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' })));
    const details = document.querySelector('details.settings') as HTMLDetailsElement;
    expect(details.open).toBe(false);
    expect(details.querySelector('summary')?.textContent).toBe('Settings');
    expect(captions()).toEqual(['Language', 'Reference tier for the data', 'Meta ↔ My pool', 'Flash on', 'Third-party licences']);
    expect(control('Language').value).toBe('en_US');
    expect(control('Reference tier for the data').value).toBe('emerald_plus');
    expect(control('Meta ↔ My pool').value).toBe('0.5');
    expect(control('Flash on').value).toBe('D');
    expect(options('Reference tier for the data')).toEqual([
      'Iron–Bronze', 'Silver', 'Gold', 'Platinum', 'Emerald', 'Diamond', 'Master+', 'All', 'Emerald+', 'Diamond+',
    ]);
    expect(options('Language')).toEqual(['Español', 'English']);
    expect(screen.queryByRole('checkbox')).toBeNull();
  });

  it('adds the accounts, the application and the privacy sections for a signed-in player in the host', () => {
    renderIn('es_ES', panel(fakeAccount(signedIn(THREE)), shellSettings({ available: true })));
    expect(captions()).toEqual([
      'Cuentas vinculadas', 'Idioma', 'Tier de referencia para los datos', 'Meta ↔ Mi pool', 'Flash en', 'Aplicación',
      'Abrir al iniciar Windows (en la bandeja)', 'Al cerrar, minimizar a la bandeja', 'Privacidad', 'Licencias de terceros',
    ]);
    expect(control('Tier de referencia para los datos').value).toBe('diamond');
    expect(control('Meta ↔ Mi pool').value).toBe('0.3');
    expect(control('Flash en').value).toBe('F');
  });

  it('lists every linked account with its mark or its use button', () => {
    const account = fakeAccount(signedIn(THREE));
    renderIn('en_US', panel(account));
    const rows = [...document.querySelectorAll('.accounts > li')] as HTMLElement[];
    expect(rows.map((row) => row.textContent)).toEqual([
      'First#EUW EUW · Verified with the client Use Unlink',
      'Second#1 KR · Verified with the client Active Unlink',
      'Third#X pbe1 · Verified with the client Use Unlink',
    ]);
    expect(within(rows[1]!).getByText('Active').className).toBe('good small');
    fireEvent.click(within(rows[2]!).getByRole('button', { name: 'Use' }));
    expect(account.activate).toHaveBeenCalledWith('c');
    fireEvent.click(within(rows[1]!).getByRole('button', { name: 'Unlink' }));
    expect(account.unlink).toHaveBeenCalledWith('b');
  });
});

describe('SettingsPanel changes', () => {
  it.each([
    ['Reference tier for the data', 'gold', { tier: 'gold' }],
    ['Flash on', 'F', { flashKey: 'F' }],
  ])('sends a change of %s as one setting', (name, value, partial) => {
    const account = fakeAccount({ status: 'anonymous' });
    renderIn('en_US', panel(account));
    fireEvent.change(control(name), { target: { value } });
    expect(account.updateSettings).toHaveBeenCalledExactlyOnceWith(partial);
  });

  it('lets the slider follow a drag and sends one change when it is let go, on the 0.1 grid', () => {
    const account = fakeAccount(signedIn(THREE));
    renderIn('en_US', panel(account));
    const slider = control('Meta ↔ My pool');
    for (const step of ['0.4', '0.5', '0.6', '0.7', '0.8']) fireEvent.change(slider, { target: { value: step } });
    expect(slider.value).toBe('0.8');
    expect(account.updateSettings).not.toHaveBeenCalled();
    fireEvent.pointerUp(slider);
    expect(account.updateSettings).toHaveBeenCalledExactlyOnceWith({ metaVsPool: 0.8 });
    // Until the server answers, the server's value.
    expect(slider.value).toBe('0.3');

    fireEvent.change(slider, { target: { value: '0.30000000000000004' } });
    fireEvent.change(slider, { target: { value: '0.4' } });
    fireEvent.keyUp(slider, { key: 'ArrowRight' });
    expect(account.updateSettings).toHaveBeenLastCalledWith({ metaVsPool: 0.4 });
    // A drag that ends outside the control, and one that ends where it began.
    fireEvent.change(slider, { target: { value: '1' } });
    fireEvent.pointerUp(window);
    expect(account.updateSettings).toHaveBeenLastCalledWith({ metaVsPool: 1 });
    fireEvent.change(slider, { target: { value: '0.3' } });
    fireEvent.blur(slider);
    expect(account.updateSettings).toHaveBeenCalledTimes(3);
  });

  it('keeps showing the server value after a change until the holder reports the new one', () => {
    const account = fakeAccount(signedIn(THREE));
    const view = renderIn('en_US', panel(account));
    fireEvent.change(control('Reference tier for the data'), { target: { value: 'gold' } });
    expect(account.updateSettings).toHaveBeenCalledWith({ tier: 'gold' });
    expect(control('Reference tier for the data').value).toBe('diamond');
    view.rerender(panel({ ...account, settings: { ...account.settings, tier: 'gold' } }));
    expect(control('Reference tier for the data').value).toBe('gold');
  });

  it('switches the language at once and stores it, without telling the account', () => {
    const account = fakeAccount({ status: 'anonymous' });
    renderIn('en_US', panel(account));
    fireEvent.change(control('Language'), { target: { value: 'es_ES' } });
    expect(document.querySelector('summary')?.textContent).toBe('Ajustes');
    expect(localStorage.getItem('larkspiral.locale')).toBe('es_ES');
    expect(account.updateSettings).not.toHaveBeenCalled();
  });

  it.each<[boolean | null, { checked: boolean; disabled: boolean }]>([
    [null, { checked: false, disabled: true }],
    [true, { checked: true, disabled: false }],
    [false, { checked: false, disabled: false }],
  ])('shows autostart %s', (autostart, expected) => {
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' }), shellSettings({ available: true, autostart })));
    const box = screen.getByRole('checkbox', { name: 'Open when Windows starts (in the tray)' }) as HTMLInputElement;
    expect({ checked: box.checked, disabled: box.disabled }).toEqual(expected);
  });

  it('switches autostart and close to tray through the shell settings', () => {
    const system = shellSettings({ available: true, autostart: true, closeToTray: false });
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' }), system));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Open when Windows starts (in the tray)' }));
    expect(system.setAutostart).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Minimise to the tray when closing' }));
    expect(system.setCloseToTray).toHaveBeenCalledWith(true);
  });
});

describe('SettingsPanel privacy', () => {
  it('reports where the export went, a failed export, and clears the message when there is nothing', async () => {
    const account = fakeAccount(signedIn());
    account.exportData.mockResolvedValueOnce('larkspiral-export.json');
    renderIn('en_US', panel(account));
    const exportButton = screen.getByRole('button', { name: 'Export my data' });
    fireEvent.click(exportButton);
    expect((await screen.findByRole('status')).textContent).toBe('Data saved to larkspiral-export.json');

    account.exportData.mockRejectedValueOnce('no_downloads_folder');
    fireEvent.click(exportButton);
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('The data could not be exported.'));

    account.exportData.mockResolvedValueOnce(null);
    fireEvent.click(exportButton);
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
  });

  it('in a plain browser, offers the export as a download and names the file', async () => {
    let link: HTMLAnchorElement | undefined;
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      link = this;
    });
    // jsdom has no object addresses; the download only needs one to hand to the link.
    URL.createObjectURL = vi.fn(() => 'blob:export');
    URL.revokeObjectURL = vi.fn();
    const account = fakeAccount(signedIn());
    account.exportData.mockImplementation(() => saveExport('{"user":{}}'));
    renderIn('en_US', panel(account));
    fireEvent.click(screen.getByRole('button', { name: 'Export my data' }));
    expect((await screen.findByRole('status')).textContent).toBe('Data saved to larkspiral-export.json');
    expect(link?.download).toBe('larkspiral-export.json');
    vi.restoreAllMocks();
  });

  it('signs out without asking', () => {
    const account = fakeAccount(signedIn());
    renderIn('en_US', panel(account));
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(account.logout).toHaveBeenCalledTimes(1);
  });

  it('asks before deleting, sends nothing on cancel, and stays open when the server refuses', async () => {
    const account = fakeAccount(signedIn());
    renderIn('en_US', panel(account));
    const open = screen.getByRole('button', { name: 'Delete my account' });
    expect(open.className).toBe('danger');
    fireEvent.click(open);
    fireEvent.click(open);
    const box = screen.getByRole('alertdialog');
    expect(box.className).toBe('confirm');
    expect(within(box).getByText(/^Your Larkspiral account and all your data/)).toBeTruthy();
    // The harmless answer has the focus: a stray key press cancels.
    expect(document.activeElement).toBe(within(box).getByRole('button', { name: 'Cancel' }));
    fireEvent.click(within(box).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(account.deleteAccount).not.toHaveBeenCalled();

    account.deleteAccount.mockRejectedValueOnce(new Error('offline'));
    fireEvent.click(open);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Delete everything' })));
    expect(account.deleteAccount).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Delete everything' })));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});

describe('LicencesPanel', () => {
  async function toggle() {
    const details = document.querySelector('details.licences') as HTMLDetailsElement;
    const wasOpen = details.open;
    fireEvent.click(details.querySelector('summary')!);
    await waitFor(() => expect(details.open).toBe(!wasOpen));
    return details;
  }

  it('loads the notices the first time it opens, and never again once they are in', async () => {
    const fetchMock = vi.fn(async () => new Response('Larkspiral — third-party software\n', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' })));
    const details = document.querySelector('details.licences') as HTMLDetailsElement;
    expect(details.querySelector('pre')?.textContent).toBe('Loading meta data…');
    await toggle();
    await waitFor(() => expect(details.querySelector('pre')?.textContent).toBe('Larkspiral — third-party software\n'));
    expect(fetchMock).toHaveBeenCalledWith('/THIRD_PARTY_NOTICES.txt');
    await toggle();
    await toggle();
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['an error status', async () => new Response('missing', { status: 404 })],
    ['a failed request', async () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('stays empty after %s and does not ask again', async (_name, answer) => {
    const fetchMock = vi.fn(answer);
    vi.stubGlobal('fetch', fetchMock);
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' })));
    const details = await toggle();
    await waitFor(() => expect(details.querySelector('pre')?.textContent).toBe(''));
    await toggle();
    await toggle();
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it('asks again when reopened before the first answer came', async () => {
    const fetchMock = vi.fn(() => new Promise<Response>(() => {}));
    vi.stubGlobal('fetch', fetchMock);
    renderIn('en_US', panel(fakeAccount({ status: 'anonymous' })));
    await toggle();
    await toggle();
    await toggle();
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });
});
