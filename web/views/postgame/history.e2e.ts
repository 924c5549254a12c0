// The match history in Chromium, in Spanish, signed in through the fake host's stored token: opened
// from the profile, paged, filtered, and one match's report opened and left again.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../../test-support/browser';
import { json, startFakeProductServer, type FakeProductServer } from '../../test-support/fake-product-server';
import { startFakeStaticData, type FakeStaticData } from '../../test-support/fake-static-data';
import { phaseEvent, statusEvent } from '../../test-support/lcu-events';
import { matchPage, matchSummary, postgameReport } from '../../test-support/match-records';
import { meRecord, profileRecord, PUUID, TOKEN } from '../../test-support/server-records';

let chromium: TestBrowser;
let productServer: FakeProductServer;
let staticData: FakeStaticData;
beforeAll(async () => {
  [chromium, productServer, staticData] = await Promise.all([launchChromium(), startFakeProductServer(), startFakeStaticData()]);
});
afterAll(async () => {
  await Promise.all([chromium?.close(), productServer?.close(), staticData?.close()]);
});

const SOLO_WIN = matchSummary('EUW1_1', { gameStart: '2026-12-13T18:00:00Z' });
const SOLO_LOSS = matchSummary('EUW1_2', { win: false, championId: 238, kills: 2, deaths: 8, assists: 4, gameStart: '2026-12-12T18:00:00Z' });
const ARAM = matchSummary('EUW1_3', { queueId: 450, championId: 222, gameStart: '2026-12-11T18:00:00Z' });
const FLEX = matchSummary('EUW1_4', { queueId: 440, championId: 122, kills: 11, deaths: 3, assists: 5, gameStart: '2026-12-10T18:00:00Z' });

describe('the match history', () => {
  it('pages, filters and opens a report, and leads back', async () => {
    productServer.reply('GET', '/v1/me', json(200, meRecord()));
    productServer.reply('GET', '/v1/profile/:puuid', json(200, { ...profileRecord(), lastMatches: [SOLO_WIN] }));
    productServer.route('GET', '/v1/matches', (request) => {
      if (request.query.get('queue') === '440') return json(200, matchPage([FLEX]));
      if (request.query.get('cursor') === 'c2') return json(200, matchPage([ARAM]));
      return json(200, matchPage([SOLO_WIN, SOLO_LOSS], 'c2'));
    });
    productServer.reply('GET', '/v1/matches/:matchId/postgame', json(200, postgameReport({ matchId: 'EUW1_2', win: false, championId: 238 })));
    const { page, context, errors } = await openApp(chromium, {
      locale: 'es-ES',
      hostEvents: [statusEvent('connected', 'EUW'), phaseEvent('Lobby')],
      hostScript: `host.respond('session_load', ${JSON.stringify(TOKEN)});`,
      productServer,
      staticData,
    });

    await page.getByRole('button', { name: 'Ver historial' }).click();
    await expect.poll(() => page.locator('h1.status__title').textContent()).toBe('Historial');
    await expect.poll(() => page.locator('li.match').count()).toBe(2);
    await page.getByRole('button', { name: 'Cargar más' }).click();
    await expect.poll(() => page.locator('li.match').count()).toBe(3);
    expect(await page.getByRole('button', { name: 'Cargar más' }).count()).toBe(0);
    expect(await page.locator('li.match').allTextContents()).toEqual([
      'Victoria7/2/9Solo/Dúo · 13/12/2026',
      'Derrota2/8/4Solo/Dúo · 12/12/2026',
      'Victoria7/2/9queue.450 · 11/12/2026',
    ]);
    expect(await page.locator('li.match').nth(1).getAttribute('class')).toBe('match match--loss');
    await expect.poll(() => page.locator('li.match img').first().evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    await saveScreenshot(page, 'history-es');

    await page.getByLabel('Todas las colas').selectOption('440');
    await expect.poll(() => page.locator('li.match').allTextContents()).toEqual(['Victoria11/3/5Flexible · 10/12/2026']);
    expect(productServer.requestsTo('GET', '/v1/matches').map((r) => r.rawQuery)).toEqual([
      `puuid=${PUUID}&limit=20`,
      `puuid=${PUUID}&limit=20&cursor=c2`,
      `puuid=${PUUID}&queue=440&limit=20`,
    ]);

    // Back to all queues, then one match's report and back to the history.
    await page.getByLabel('Todas las colas').selectOption('');
    await expect.poll(() => page.locator('li.match').count()).toBe(2);
    await page.getByRole('button', { name: 'Derrota' }).click();
    await expect.poll(() => page.locator('h1.status__title').textContent()).toBe('Post-partida');
    await expect.poll(() => page.locator('h2.bad').textContent()).toBe('Derrota');
    expect(productServer.requestsTo('GET', '/v1/matches/:matchId/postgame').map((r) => r.path)).toEqual(['/v1/matches/EUW1_2/postgame']);
    await saveScreenshot(page, 'postgame-match-es');
    await page.getByRole('button', { name: 'Volver' }).click();
    await expect.poll(() => page.locator('h1.status__title').textContent()).toBe('Historial');
    await page.getByRole('button', { name: 'Volver' }).click();
    await expect.poll(() => page.getByRole('button', { name: 'Ver historial' }).count()).toBe(1);
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
  });
});
