import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../../test-support/browser';
import { phaseEvent, sessionEvent, statusEvent } from '../../test-support/lcu-events';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

// The origin the page was built with (the build's default unless the environment set one).
const SERVER = (process.env.LARK_SERVER_ORIGIN ?? 'https://api.larkspiral.invalid').replace(/\/+$/, '');
const TOKEN = 'tok_0123456789abcdefghijklmnopqrstuv';

function account(puuid: string, gameName: string, tagLine: string, platform: string, isActive: boolean) {
  return { puuid, gameName, tagLine, platform, verifiedBy: 'lcu', isActive, lastSyncedAt: null, backfill: { status: 'done', matchesFetched: 212 } };
}

function me(tier: string) {
  return {
    user: { id: 'u1', createdAt: '2026-11-01T09:00:00Z', publicProfile: false, settings: { tier, metaVsPool: 0.7, flashKey: 'F' } },
    accounts: [account('puuid-main-0000000000000000', 'Alondra', 'EUW', 'euw1', true), account('puuid-smurf-000000000000000', 'Alondrita', '2222', 'euw1', false)],
  };
}

function pool(championId: number, role: string, games: number, wins: number, comfort: number, rank: number) {
  return { championId, role, games, wins, smoothedWinrate: wins / games, comfort, masteryLevel: 7, kda: 3, csPerMin: 7, damagePerMin: 600, visionPerMin: 1, rank };
}

function match(matchId: string, championId: number, win: boolean, k: number, d: number, a: number, day: number) {
  return { matchId, queueId: 420, gameStart: `2026-12-${day}T20:15:00Z`, durationS: 1865, championId, role: 'MIDDLE', win, kills: k, deaths: d, assists: a };
}

const PROFILE = {
  account: { puuid: 'puuid-main-0000000000000000', gameName: 'Alondra', tagLine: 'EUW', platform: 'euw1', lastSyncedAt: null },
  ranks: [
    { queue: 'RANKED_SOLO_5x5', tier: 'EMERALD', division: 'III', lp: 62, wins: 1234, losses: 1180 },
    { queue: 'RANKED_FLEX_SR', tier: 'MASTER', division: 'I', lp: 250, wins: 41, losses: 30 },
  ],
  roles: { main: 'middle', secondary: 'utility', shares: { middle: 0.7, utility: 0.3 } },
  pool: [pool(103, 'middle', 48, 29, 0.92, 1), pool(4, 'middle', 21, 10, 0.55, 2), pool(117, 'utility', 9, 6, 0.31, 3)],
  recent: { games: 20, wins: 11 },
  lastMatches: [match('EUW1_7001', 103, true, 9, 2, 11, 12), match('EUW1_7000', 4, false, 3, 7, 5, 11)],
  matchesStored: 212,
  backfill: null,
};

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

  it('signed in: the profile in the card, the linked accounts and the privacy actions in the settings', async () => {
    const { page, context, errors } = await openApp(chromium, {
      locale: 'en-US',
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(null), phaseEvent('Lobby')],
    });
    const patches: unknown[] = [];
    await page.route(`${SERVER}/**`, async (route) => {
      const request = route.request();
      const path = new URL(request.url()).pathname;
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'authorization, content-type', 'Access-Control-Allow-Methods': 'GET, POST, PATCH, DELETE' };
      const answer = (status: number, body: unknown) =>
        route.fulfill({ status, headers: cors, contentType: 'application/json', body: JSON.stringify(body) });
      if (request.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
      if (request.method() === 'GET' && path === '/v1/me') return answer(200, me('emerald_plus'));
      if (request.method() === 'GET' && path === '/v1/profile/puuid-main-0000000000000000') return answer(200, PROFILE);
      if (request.method() === 'PATCH' && path === '/v1/me/settings') {
        patches.push(request.postDataJSON());
        return answer(200, me('diamond_plus'));
      }
      if (request.method() === 'GET' && path === '/v1/me/export') return route.fulfill({ status: 200, headers: cors, body: '{"user":{}}' });
      return answer(404, { error: { code: 'NOT_FOUND', message: 'not found' } });
    });
    await context.addInitScript({
      content: `globalThis.__LARK_FAKE_HOST__.respond('session_load', ${JSON.stringify(TOKEN)});
        globalThis.__LARK_FAKE_HOST__.respond('save_export', '/home/alondra/Downloads/larkspiral-export-1765700000.json');`,
    });
    await page.reload();

    await expect.poll(() => page.locator('.card h2').textContent()).toBe('Alondra#EUW');
    expect(await page.locator('.card__head .muted.small').textContent()).toBe('EUW');
    expect(await page.locator('.profile__ranks .rank strong').allTextContents()).toEqual([
      'Emerald III · 62 LP', 'Master · 250 LP', 'Main role: Mid · secondary: Support',
    ]);
    expect(await page.locator('.pool > li').count()).toBe(3);
    expect(await page.locator('.matches > li').count()).toBe(2);
    expect(await page.getByRole('button', { name: 'Link another account' }).count()).toBe(1);

    await page.locator('details.settings > summary').click();
    expect(await page.locator('.accounts > li').allTextContents()).toEqual([
      'Alondra#EUW EUW · Verified with the client Active Unlink',
      'Alondrita#2222 EUW · Verified with the client Use Unlink',
    ]);
    await page.getByRole('combobox', { name: 'Reference tier for the data' }).selectOption('diamond_plus');
    await expect.poll(() => page.getByRole('combobox', { name: 'Reference tier for the data' }).inputValue()).toBe('diamond_plus');
    expect(patches).toEqual([{ tier: 'diamond_plus' }]);

    await page.getByRole('button', { name: 'Export my data' }).click();
    await expect
      .poll(() => page.locator('.settings [role="status"]').textContent())
      .toBe('Data saved to /home/alondra/Downloads/larkspiral-export-1765700000.json');
    await page.getByRole('button', { name: 'Delete my account' }).click();
    await saveScreenshot(page, 'home-signed-in-en');
    // Requests this test leaves unscripted (the statistics bundle) answer 404, which the console logs.
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
  });
});
