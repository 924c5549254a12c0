// The game and the post-game screens in Chromium against the production page, signed in through the
// fake host's stored token: the loading report after the server's first 404, the in-game build with
// an owned item marked once the game answers, and the report of the match that just ended with its
// feedback.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openApp, saveScreenshot } from '../../test-support/browser';
import { AHRI_LOADING_REPORT, ahriAgainstZedSnapshot, useBrowserScene } from '../../test-support/browser-scene';
import { errorBody, json } from '../../test-support/fake-product-server';
import { champSelectEvent, phaseEvent, sessionEvent, statusEvent } from '../../test-support/lcu-events';
import { matchPage, matchSummary, postgameReport } from '../../test-support/match-records';
import { meRecord, profileRecord, TOKEN } from '../../test-support/server-records';

const scene = useBrowserScene();

function fakeHostCall(page: Page, cmd: string, value: unknown): Promise<void> {
  return page.evaluate(
    ([c, v]) => {
      (globalThis as unknown as { __LARK_FAKE_HOST__: { respond(c: string, v: unknown): void } }).__LARK_FAKE_HOST__.respond(c, v);
    },
    [cmd, value] as const,
  );
}

function pushPhase(page: Page, phase: string): Promise<void> {
  return page.evaluate((p) => {
    (globalThis as unknown as { __LARK_FAKE_HOST__: { pushLcuEvent(e: unknown): void } }).__LARK_FAKE_HOST__.pushLcuEvent({
      kind: 'gameflowPhase',
      phase: p,
    });
  }, phase);
}

const title = (page: Page) => page.locator('h1.status__title').textContent();

describe('the game and post-game screens', () => {
  it('show the loading report, the build with the owned items, and the report of the match that ended', async () => {
    scene.productServer.reply('GET', '/v1/me', json(200, meRecord()));
    scene.productServer.reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
    scene.productServer.reply('POST', '/v1/recommendations/loading', json(404, errorBody('NOT_FOUND')), json(200, AHRI_LOADING_REPORT));
    const { page, context, errors } = await openApp(scene.chromium, {
      locale: 'en-US',
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(420), phaseEvent('ChampSelect'), champSelectEvent(ahriAgainstZedSnapshot(true))],
      hostScript: `host.respond('session_load', ${JSON.stringify(TOKEN)});`,
      productServer: scene.productServer,
      staticData: scene.staticData,
    });
    await expect.poll(() => page.locator('.setup__title').textContent(), { timeout: 20_000 }).toBe('Your setup · Ahri · Mid');

    // Loading screen: the first answer is a 404, the retry 5 s later brings the report.
    await pushPhase(page, 'GameStart');
    await expect.poll(() => title(page)).toBe('Loading screen');
    await expect.poll(() => page.locator('.plan li').count(), { timeout: 15_000 }).toBe(2);
    expect(scene.productServer.requestsTo('POST', '/v1/recommendations/loading').map((r) => r.headers.authorization)).toEqual([
      `Bearer ${TOKEN}`,
      `Bearer ${TOKEN}`,
    ]);
    expect(await page.locator('.plan li').allTextContents()).toEqual([
      'Your lane: Zed usually wins (−3.1%, 2,400 games). Play safe until your first item.',
      'Their damage is mostly physical (68.0%): prioritise that resistance.',
    ]);
    expect(await page.locator('.team__title').allTextContents()).toEqual(['Your team', 'Enemy team']);
    expect(await page.locator('.player--you .player__label').textContent()).toBe('You');
    expect(await page.locator('.player__meta').allTextContents()).toEqual([
      'Garen · Gold I · 53.3% (75)',
      'Mastery 7 · 251,234 pts Main champion',
      'Ahri · Platinum IV · 54.5% (55)',
      'Mastery 6 · 48,000 pts On a streak',
      'Zed · ',
      'Darius · Master · 52.9% (191)',
      'No mastery with this champion',
    ]);
    await saveScreenshot(page, 'game-loading-en');

    // The game answers with no items yet: the in-game face with the build.
    await fakeHostCall(page, 'live_own_items', []);
    await pushPhase(page, 'InProgress');
    await expect.poll(() => title(page), { timeout: 15_000 }).toBe('In game');
    const strip = page.locator('.build-strip img');
    await expect.poll(() => strip.count()).toBeGreaterThan(1);
    expect(await page.locator('.build-strip .owned').count()).toBe(0);
    const second = await strip.nth(1).getAttribute('src');
    const ownedId = Number(/\/(\d+)\.png$/.exec(second ?? '')?.[1]);
    await fakeHostCall(page, 'live_own_items', [ownedId, ownedId]);
    await expect.poll(() => page.locator('.build-strip .owned').count(), { timeout: 15_000 }).toBe(1);
    expect(await page.locator('.build-strip .owned img').getAttribute('title')).toMatch(/ · Already bought$/);
    expect(await page.locator('.skill-grid tbody tr').count()).toBe(4);
    await saveScreenshot(page, 'game-ingame-en');

    // The game ends: the search finds the new match and shows its report.
    scene.productServer.reply('POST', '/v1/profile/:puuid/refresh', { status: 202 });
    scene.productServer.reply('GET', '/v1/matches', json(200, matchPage([matchSummary('EUW1_42', { gameStart: new Date().toISOString() })])));
    scene.productServer.reply('GET', '/v1/matches/:matchId/postgame', json(200, postgameReport({ matchId: 'EUW1_42' })));
    scene.productServer.reply('POST', '/v1/feedback', { status: 204 });
    await pushPhase(page, 'EndOfGame');
    await expect.poll(() => title(page)).toBe('Post-game');
    await expect.poll(() => page.locator('h2.good').textContent(), { timeout: 15_000 }).toBe('Victory');
    expect(scene.productServer.requestsTo('GET', '/v1/matches').map((r) => r.rawQuery)).toEqual(['puuid=puuid-aaaaaaaaaaaaaaaaaaaaaaaa&limit=1']);
    expect(await page.locator('.card__head span').last().textContent()).toBe('Ahri · Mid · 7/2/9 · 31:04');
    expect(await page.locator('figure.chart').count()).toBe(2);
    await page.getByRole('button', { name: 'Yes' }).click();
    await page.getByPlaceholder('Reason (optional)').fill('  the core was right  ');
    await saveScreenshot(page, 'postgame-en');
    await page.getByRole('button', { name: 'Send' }).click();
    await expect.poll(() => page.locator('p.good.small').textContent()).toBe('Thanks: it helps us improve the recommendations.');
    expect(scene.productServer.requestsTo('POST', '/v1/feedback').map((r) => r.json)).toEqual([
      { matchId: 'EUW1_42', championId: 103, helpful: true, reason: 'the core was right', followedBuild: 0.667, followedRunes: false },
    ]);
    // The loading report's first answer was a 404 on purpose; the page logs it as a failed load.
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
  });
});
