import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../../test-support/browser';
import { phaseEvent, sessionEvent, statusEvent } from '../../test-support/lcu-events';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

interface FakeHostHandle {
  respond(cmd: string, value: unknown): void;
  callsOf(cmd: string): { args: Record<string, unknown> }[];
}

describe('the home screen', () => {
  it('in a plain browser: invites to link, needs the client, and hides the application settings', async () => {
    const { page, context, errors } = await openApp(chromium, { locale: 'en-US' });
    await expect.poll(() => page.locator('.card h2').textContent()).toBe('Your account');
    expect(await page.locator('.card .muted.small').first().textContent()).toMatch(/^Link your account/);

    await page.getByRole('button', { name: 'Link account' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('Open the LoL client and sign in to link your account.');

    await page.locator('details.settings > summary').click();
    expect(await page.getByRole('combobox', { name: 'Reference tier for the data' }).inputValue()).toBe('emerald_plus');
    expect(await page.getByRole('checkbox').count()).toBe(0);
    expect(await page.getByText('Application', { exact: true }).count()).toBe(0);

    await page.getByRole('combobox', { name: 'Reference tier for the data' }).selectOption('gold');
    expect(await page.getByRole('combobox', { name: 'Reference tier for the data' }).inputValue()).toBe('gold');
    await page.getByRole('combobox', { name: 'Flash on' }).selectOption('F');
    expect(await page.evaluate(() => localStorage.getItem('larkspiral.flashKey'))).toBe('F');

    await page.locator('details.licences > summary').click();
    await expect.poll(() => page.locator('details.licences pre').textContent()).toMatch(/^Larkspiral — third-party software\n/);
    await saveScreenshot(page, 'home-browser-en');
    expect(errors).toEqual([]);
    await context.close();
  });

  it('inside the host: asks before linking the client account, and shows the application settings', async () => {
    const { page, context, errors } = await openApp(chromium, {
      locale: 'es-ES',
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(null), phaseEvent('Lobby')],
    });
    await expect.poll(() => page.locator('h1.status__title').textContent()).toBe('Inicio');
    await page.evaluate(() => {
      const fake = (globalThis as { __LARK_FAKE_HOST__?: FakeHostHandle }).__LARK_FAKE_HOST__!;
      fake.respond('lcu_local_identity', { puuid: 'p'.repeat(78), gameName: 'Alondra', tagLine: 'EUW' });
    });
    await page.getByRole('button', { name: 'Vincular cuenta' }).click();
    const box = page.getByRole('alertdialog');
    await expect.poll(() => box.locator('p').textContent()).toBe('¿Vincular Alondra#EUW (EUW)?');

    await page.locator('details.settings > summary').click();
    expect(await page.getByRole('heading', { level: 3, name: 'Aplicación' }).count()).toBe(1);
    const autostart = page.getByRole('checkbox', { name: 'Abrir al iniciar Windows (en la bandeja)' });
    await expect.poll(() => autostart.isEnabled()).toBe(true);
    expect(await autostart.isChecked()).toBe(false);
    await page.getByRole('checkbox', { name: 'Al cerrar, minimizar a la bandeja' }).check();
    await expect
      .poll(() =>
        page.evaluate(() =>
          (globalThis as { __LARK_FAKE_HOST__?: FakeHostHandle }).__LARK_FAKE_HOST__!.callsOf('set_close_to_tray').map(
            (call) => call.args.enabled,
          ),
        ),
      )
      .toContain(true);
    await saveScreenshot(page, 'home-host-es');

    await box.getByRole('button', { name: 'Cancelar' }).click();
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});
