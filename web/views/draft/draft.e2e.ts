// Champion select in Chromium against the production page: the board with the assistant's
// suggestions from a downloaded bundle, then the setup once the pick is locked, and the rune import
// asking before it overwrites a page.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openApp, saveScreenshot } from '../../test-support/browser';
import { ahriAgainstZedSnapshot, useBrowserScene } from '../../test-support/browser-scene';
import { champSelectEvent, phaseEvent, sessionEvent, statusEvent } from '../../test-support/lcu-events';

const scene = useBrowserScene();

function pushEvent(page: Page, event: unknown): Promise<void> {
  return page.evaluate((e) => {
    const fake = (globalThis as { __LARK_FAKE_HOST__?: { pushLcuEvent(e: unknown): void } }).__LARK_FAKE_HOST__;
    fake!.pushLcuEvent(e);
  }, event);
}

describe('champion select', () => {
  it('suggests picks while the player hovers, then shows the setup and imports the runes after a confirmation', async () => {
    const { page, context, errors } = await openApp(scene.chromium, {
      locale: 'en-US',
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(420), phaseEvent('ChampSelect'), champSelectEvent(ahriAgainstZedSnapshot(false))],
      productServer: scene.productServer,
      staticData: scene.staticData,
    });

    await expect.poll(() => page.locator('.suggestion').count(), { timeout: 20_000 }).toBeGreaterThan(0);
    expect(await page.locator('.assistant__meta').textContent()).toMatch(/^Patch \d+\.\d+ data · Emerald\+$/);
    expect(await page.locator('.assistant__lane').textContent()).toMatch(/^Probable opponent: Zed \(\d+\.\d%\)$/);
    expect(await page.locator('.tabs [aria-selected="true"]').textContent()).toBe('Counters');
    expect(await page.locator('.player--you .player__meta').textContent()).toBe('Mid · hovering Ahri');
    expect(await page.locator('.team--enemy .player__meta').first().textContent()).toBe('No role · Zed');
    expect(await page.locator('.timer').textContent()).toMatch(/^\d+s$/);
    await expect.poll(() => page.locator('.team--enemy .player img').first().evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    await saveScreenshot(page, 'draft-suggestions-en');

    await page.evaluate(() => {
      const fake = (globalThis as { __LARK_FAKE_HOST__?: { respond(cmd: string, value: unknown): void } }).__LARK_FAKE_HOST__;
      fake!.respond('lcu_import_runes', { status: 'needsConfirmation', pageId: 41, pageName: 'Old page' });
    });
    await pushEvent(page, champSelectEvent(ahriAgainstZedSnapshot(true)));
    await expect.poll(() => page.locator('.setup__title').textContent(), { timeout: 20_000 }).toBe('Your setup · Ahri · Mid');
    expect(await page.locator('.player--you .player__meta').textContent()).toBe('Mid · Ahri');
    expect(await page.locator('.skill-grid tbody tr').count()).toBe(4);
    expect(await page.locator('.setup-block h3').allTextContents()).toEqual(
      expect.arrayContaining(['Runes', 'Summoner spells', 'Items']),
    );
    await page.getByRole('button', { name: 'Import runes' }).click();
    await expect.poll(() => page.getByRole('alertdialog').textContent()).toContain('Replace your page "Old page"?');
    await saveScreenshot(page, 'draft-setup-en');

    await page.evaluate(() => {
      const fake = (globalThis as { __LARK_FAKE_HOST__?: { respond(cmd: string, value: unknown): void } }).__LARK_FAKE_HOST__;
      fake!.respond('lcu_import_runes', { status: 'imported', name: 'Larkspiral: Ahri' });
    });
    await page.getByRole('button', { name: 'Replace' }).click();
    await expect.poll(() => page.locator('.setup-actions .good').first().textContent()).toBe('Page "Larkspiral: Ahri" is ready in the client.');
    const sent = await page.evaluate(() => {
      const fake = (globalThis as { __LARK_FAKE_HOST__?: { callsOf(cmd: string): { args: unknown }[] } }).__LARK_FAKE_HOST__;
      return fake!.callsOf('lcu_import_runes').map((c) => (c.args as { request: { replacePageId: unknown } }).request.replacePageId);
    });
    expect(sent).toEqual([null, 41]);
    expect(errors).toEqual([]);
    await context.close();
  });
});
