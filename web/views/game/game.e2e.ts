import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../../test-support/browser';
import { champSelectEvent, champSelectSnapshot, phaseEvent, sessionEvent, statusEvent } from '../../test-support/lcu-events';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

const inChampSelect = [
  statusEvent('connected', 'EUW'),
  sessionEvent(420),
  phaseEvent('ChampSelect'),
  champSelectEvent(champSelectSnapshot({ locked: true })),
];

interface FakeHostHandle {
  respond(cmd: string, value: unknown): void;
  pushLcuEvent(event: unknown): void;
  callsOf(cmd: string): unknown[];
}

function pushPhase(page: Page, phase: string) {
  return page.evaluate((p) => {
    (globalThis as unknown as { __LARK_FAKE_HOST__: FakeHostHandle }).__LARK_FAKE_HOST__.pushLcuEvent({ kind: 'gameflowPhase', phase: p });
  }, phase);
}

function answerOwnedItems(page: Page, items: number[] | null) {
  return page.evaluate((value) => {
    (globalThis as unknown as { __LARK_FAKE_HOST__: FakeHostHandle }).__LARK_FAKE_HOST__.respond('live_own_items', value);
  }, items);
}

const title = (page: Page) => page.locator('h1.status__title').textContent();

describe('the game and post-game screens', () => {
  it('go from the loading screen to the game with the poll of the owned items, then to the post-game report', async () => {
    const { page, context, errors } = await openApp(chromium, { locale: 'en-US', hostEvents: inChampSelect });
    await expect.poll(() => page.locator('.draft__title').textContent()).toBe('Champion select');

    await pushPhase(page, 'GameStart');
    await expect.poll(() => title(page)).toBe('Loading screen');
    // No session: the panel asks the player to link the account and the server is not asked.
    expect(await page.locator('.home > p.muted').textContent()).toBe('Link your account to see the ten players while loading.');
    await saveScreenshot(page, 'game-loading-en');

    // The game's data service answers: the in-game face, without a build since no statistics are loaded.
    await answerOwnedItems(page, [3006, 1055]);
    await pushPhase(page, 'InProgress');
    await expect.poll(() => title(page), { timeout: 15_000 }).toBe('In game');
    expect(await page.locator('.home > p.muted').textContent()).toBe(
      'Open Larkspiral before the draft to have your build and skills here.',
    );
    const calls = await page.evaluate(() =>
      (globalThis as unknown as { __LARK_FAKE_HOST__: FakeHostHandle }).__LARK_FAKE_HOST__.callsOf('live_own_items').length,
    );
    expect(calls).toBeGreaterThanOrEqual(2);
    await saveScreenshot(page, 'game-ingame-en');

    // The game is gone again: back to the loading face.
    await answerOwnedItems(page, null);
    await expect.poll(() => title(page), { timeout: 15_000 }).toBe('Loading screen');

    await pushPhase(page, 'EndOfGame');
    await expect.poll(() => title(page)).toBe('Post-game');
    expect(await page.locator('.home > p.muted').textContent()).toBe('Link your account to see the ten players while loading.');
    await saveScreenshot(page, 'postgame-en');
    expect(errors).toEqual([]);
    await context.close();
  });
});
