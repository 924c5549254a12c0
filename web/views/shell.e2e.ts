import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../test-support/browser';
import { champSelectEvent, champSelectSnapshot, phaseEvent, sessionEvent, statusEvent } from '../test-support/lcu-events';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

const inChampSelect = [
  statusEvent('connected', 'EUW'),
  sessionEvent(420),
  phaseEvent('ChampSelect'),
  champSelectEvent(champSelectSnapshot()),
];

describe('the production page', () => {
  it.each([
    ['es-ES', 'es', 'Abre League of Legends para ver el draft en directo.', 'Buscando el cliente de LoL…', 'home-es'],
    ['en-US', 'en', 'Open League of Legends to see your draft live.', 'Looking for the LoL client…', 'home-en'],
  ])('shows the searching home screen in a plain browser (%s)', async (locale, lang, body, badge, shot) => {
    const { page, context, errors } = await openApp(chromium, { locale });
    await expect.poll(() => page.locator('.status__body').textContent()).toBe(body);
    expect(await page.locator('h1.status__title').textContent()).toBe('Larkspiral');
    expect(await page.locator('.badge').textContent()).toBe(badge);
    expect(await page.getAttribute('html', 'lang')).toBe(lang);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe('rgb(11, 17, 23)');
    await saveScreenshot(page, shot);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ['en-US', 'Champion select', 'Connected to the LoL client (EUW)', 'Bans and picks', 'draft-en'],
    ['es-ES', 'Selección de campeones', 'Conectado al cliente de LoL (EUW)', 'Bans y picks', 'draft-es'],
  ])('follows the fake host into champion select (%s)', async (locale, title, badge, phase, shot) => {
    const { page, context, errors } = await openApp(chromium, { locale, hostEvents: inChampSelect });
    await expect.poll(() => page.locator('.draft__title').textContent()).toBe(title);
    expect(await page.locator('.badge--ok').textContent()).toBe(badge);
    expect(await page.locator('.phase').textContent()).toBe(phase);
    await saveScreenshot(page, shot);
    expect(errors).toEqual([]);
    await context.close();
  });

  it('loads a view chunk under the policy when the game starts, and blocks an inline script', async () => {
    const { page, context, errors } = await openApp(chromium, { locale: 'en-US', hostEvents: inChampSelect });
    await expect.poll(() => page.locator('.draft__title').textContent()).toBe('Champion select');
    await page.evaluate(() => {
      const fake = (globalThis as { __LARK_FAKE_HOST__?: { pushLcuEvent(e: unknown): void } }).__LARK_FAKE_HOST__;
      fake!.pushLcuEvent({ kind: 'gameflowPhase', phase: 'InProgress' });
    });
    await expect.poll(() => page.locator('h1.status__title').textContent()).toBe('Loading screen');
    const ran = await page.evaluate(async () => {
      const script = document.createElement('script');
      script.textContent = 'globalThis.__inlineRan = true';
      document.head.append(script);
      await new Promise((r) => setTimeout(r, 50));
      return (globalThis as { __inlineRan?: boolean }).__inlineRan === true;
    });
    expect(ran).toBe(false);
    await saveScreenshot(page, 'game-en');
    // The one expected error is the policy refusing that script.
    expect(errors.filter((e) => !/Content Security Policy/.test(e))).toEqual([]);
    await context.close();
  });
});
