// Every screen at the window's smallest size (960×620) and its default size (1180×760), in both
// languages, in Chromium against the production page: nothing wider than the window, no row whose
// parts overlap, confirmations in sight with the focus on them, the owned-item mark drawn, and the
// meta/pool slider sending one change per drag. Each screen is saved at both sizes for a look.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEFAULT_WINDOW, openApp, saveScreenshot, SMALLEST_WINDOW } from '../test-support/browser';
import { AHRI_LOADING_REPORT, ahriAgainstZedSnapshot, useBrowserScene } from '../test-support/browser-scene';
import { json, type FakeProductServer } from '../test-support/fake-product-server';
import { champSelectEvent, phaseEvent, sessionEvent, statusEvent } from '../test-support/lcu-events';
import { matchPage, matchSummary, postgameReport } from '../test-support/match-records';
import { linkedAccount, meRecord, profileRecord, TOKEN } from '../test-support/server-records';

const SIZES = [SMALLEST_WINDOW, DEFAULT_WINDOW] as const;

const LANGUAGES = [
  {
    locale: 'en-US',
    tag: 'en',
    importRunes: 'Import runes',
    replace: 'Replace',
    cancel: 'Cancel',
    openHistory: 'See history',
    link: 'Link account',
    linkYes: 'Link',
    back: 'Back',
    deleteAccount: 'Delete my account',
  },
  {
    locale: 'es-ES',
    tag: 'es',
    importRunes: 'Importar runas',
    replace: 'Sustituir',
    cancel: 'Cancelar',
    openHistory: 'Ver historial',
    link: 'Vincular cuenta',
    linkYes: 'Vincular',
    back: 'Volver',
    deleteAccount: 'Borrar mi cuenta',
  },
] as const;

type Language = (typeof LANGUAGES)[number];

const scene = useBrowserScene();

function host(page: Page, call: 'respond' | 'pushLcuEvent', ...args: unknown[]): Promise<void> {
  return page.evaluate(
    ([name, values]) => {
      const fake = (globalThis as unknown as { __LARK_FAKE_HOST__: Record<string, (...a: unknown[]) => void> }).__LARK_FAKE_HOST__;
      fake[name]!(...values);
    },
    [call, args] as const,
  );
}

/**
 * What breaks a layout and can be measured: the page wider than the window, anything reaching past
 * its left or right edge, content clipped by its own box, and parts of one row drawn over each other.
 */
function layoutProblems(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const width = document.documentElement.clientWidth;
    const name = (el: Element) => `${el.tagName.toLowerCase()}${typeof el.className === 'string' && el.className ? `.${el.className.trim().split(/\s+/).join('.')}` : ''}`;
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    };
    if (document.documentElement.scrollWidth > width) problems.push(`page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
    for (const el of document.querySelectorAll('#root *')) {
      // The skip link waits above the window until it has the focus.
      if (!shown(el) || el.closest('.skip') || el.closest('details:not([open]) > :not(summary)')) continue;
      const r = el.getBoundingClientRect();
      if (r.left < -0.5 || r.right > width + 0.5) problems.push(`${name(el)} reaches past the window: ${Math.round(r.left)}..${Math.round(r.right)}`);
      const style = getComputedStyle(el);
      const clips = style.overflowX === 'hidden' || style.overflowX === 'clip';
      if (clips && el.scrollWidth > el.clientWidth + 1 && !(el instanceof HTMLImageElement)) problems.push(`${name(el)} cuts its content: ${el.scrollWidth} > ${el.clientWidth}`);
      // Boxes whose text would spill over their neighbours.
      if (el.matches('th, td, button, select, summary, .badge, .tag, .turn') && el.scrollWidth > el.clientWidth + 1) {
        problems.push(`${name(el)} "${el.textContent}" is wider than its box: ${el.scrollWidth} > ${el.clientWidth}`);
      }
    }
    const rows = '.header, .draft__top, .draft__grid, .row, .setting, .card__head, .match, .pool > li, .profile__ranks, .loading__teams, .metrics, .build-compare, .item-stages, .rune-page, .filters, .suggestion, .suggestion__head, .player, .setup-actions, .tabs, .slider';
    for (const row of document.querySelectorAll(rows)) {
      const parts = [...row.children].filter(shown).map((el) => [el, el.getBoundingClientRect()] as const);
      for (let i = 0; i < parts.length; i += 1) {
        for (let j = i + 1; j < parts.length; j += 1) {
          const [a, ra] = parts[i]!;
          const [b, rb] = parts[j]!;
          const across = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
          const down = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
          if (across > 1 && down > 1) problems.push(`${name(a)} and ${name(b)} overlap in ${name(row)}`);
        }
      }
    }
    return problems;
  });
}

/** Checks and saves one screen at both window sizes, ending at the smaller one's top. */
async function atBothSizes(page: Page, screen: string, language: Language, extra?: () => Promise<void>): Promise<void> {
  for (const size of [...SIZES].reverse()) {
    await page.setViewportSize(size);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await layoutProblems(page), `${screen} at ${size.width}x${size.height}`).toEqual([]);
    await extra?.();
    await saveScreenshot(page, `layout-${screen}-${language.tag}-${size.width}x${size.height}`);
  }
}

/** The box is on screen, whole, and holds the focus. */
async function expectConfirmationInSight(page: Page, focused: string): Promise<void> {
  const box = page.getByRole('alertdialog');
  await expect.poll(() => box.count()).toBe(1);
  const size = page.viewportSize()!;
  const r = (await box.boundingBox())!;
  expect(r.y).toBeGreaterThanOrEqual(0);
  expect(r.y + r.height).toBeLessThanOrEqual(size.height);
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(focused);
}

/** The owned mark: the accent border and the soft ring on the icon, no taller than a plain icon. */
async function expectOwnedMark(page: Page, scope: string): Promise<void> {
  const look = await page.locator(`${scope} .owned`).first().evaluate((owned) => {
    const icon = owned.querySelector('.setup-icon')!;
    const plain = owned.parentElement!.querySelector(':scope > .setup-icon');
    const style = getComputedStyle(icon);
    return {
      border: style.borderTopColor,
      ring: style.boxShadow,
      height: owned.getBoundingClientRect().height,
      iconHeight: icon.getBoundingClientRect().height,
      plainHeight: plain?.getBoundingClientRect().height ?? null,
      sameTop: plain === null || Math.abs(plain.getBoundingClientRect().top - icon.getBoundingClientRect().top) < 0.5,
    };
  });
  expect(look).toEqual({
    border: 'rgb(45, 212, 191)',
    ring: 'rgba(45, 212, 191, 0.14) 0px 0px 0px 2px',
    height: 32,
    iconHeight: 32,
    plainHeight: 32,
    sameTop: true,
  });
}

describe.each(LANGUAGES)('the screens in $locale', (language) => {
  it('home signed out with the link question, the draft with suggestions, the setup and the rune question', async () => {
    const { page, context, errors } = await openApp(scene.chromium, {
      locale: language.locale,
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(420), phaseEvent('Lobby')],
      productServer: scene.productServer,
      staticData: scene.staticData,
    });
    await expect.poll(() => page.locator('.card h2').count(), { timeout: 20_000 }).toBe(1);
    await page.locator('details.settings > summary').click();
    await atBothSizes(page, 'home-signed-out', language);

    // The link question, asked at the smallest window with the page scrolled to its end.
    await host(page, 'respond', 'lcu_local_identity', { puuid: 'p'.repeat(78), gameName: 'Alondra', tagLine: 'EUW' });
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.getByRole('button', { name: language.link, exact: true }).evaluate((button: HTMLButtonElement) => button.click());
    await expectConfirmationInSight(page, language.linkYes);
    await page.getByRole('alertdialog').getByRole('button', { name: language.cancel }).click();

    await host(page, 'pushLcuEvent', phaseEvent('ChampSelect'));
    await host(page, 'pushLcuEvent', champSelectEvent(ahriAgainstZedSnapshot(false)));
    await expect.poll(() => page.locator('.suggestion').count(), { timeout: 20_000 }).toBeGreaterThan(0);
    await expect.poll(() => page.locator('.team--enemy .player img').first().evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    await atBothSizes(page, 'draft-suggestions', language);

    await host(page, 'respond', 'lcu_import_runes', { status: 'needsConfirmation', pageId: 41, pageName: 'Old page' });
    await host(page, 'pushLcuEvent', champSelectEvent(ahriAgainstZedSnapshot(true)));
    await expect.poll(() => page.locator('.setup__title').count(), { timeout: 20_000 }).toBe(1);
    await atBothSizes(page, 'draft-setup', language);

    // The question comes while the player looks at the top of the board.
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.locator('.setup-actions button.primary').first().evaluate((button: HTMLButtonElement) => button.click());
      await expectConfirmationInSight(page, language.replace);
      expect(await layoutProblems(page)).toEqual([]);
      await page.screenshot({ path: `${process.env.LARK_E2E_RESULTS}/layout-draft-confirmation-${language.tag}-${size.width}x${size.height}.png` });
      await page.getByRole('alertdialog').getByRole('button', { name: language.cancel }).click();
    }
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
  });

  it('home signed in with the settings, the history, the loading screen, the game and the post-game report', async () => {
    const routes: (() => void)[] = [];
    const reply = (...args: Parameters<FakeProductServer['reply']>) => routes.push(scene.productServer.reply(...args));
    const accounts = [linkedAccount(), linkedAccount({ puuid: 'puuid-bbbbbbbbbbbbbbbbbbbbbbbb', gameName: 'Alondrita', tagLine: '2222', isActive: false })];
    reply('GET', '/v1/me', json(200, meRecord(accounts)));
    reply(
      'GET',
      '/v1/profile/:puuid',
      json(200, { ...profileRecord(), lastMatches: [matchSummary('EUW1_2'), matchSummary('EUW1_1', { win: false, championId: 238, gameStart: '2026-12-12T18:00:00Z' })] }),
    );
    routes.push(scene.productServer.route('PATCH', '/v1/me/settings', (request) => json(200, meRecord(accounts, request.json as object))));
    reply(
      'GET',
      '/v1/matches',
      json(200, matchPage([matchSummary('EUW1_2'), matchSummary('EUW1_1', { win: false, championId: 238, queueId: 440, gameStart: '2026-12-12T18:00:00Z' })], 'next')),
    );
    reply('POST', '/v1/recommendations/loading', json(200, AHRI_LOADING_REPORT));
    reply('POST', '/v1/profile/:puuid/refresh', { status: 202 });
    reply('GET', '/v1/matches/:matchId/postgame', json(200, postgameReport({ matchId: 'EUW1_2' })));
    const { page, context, errors } = await openApp(scene.chromium, {
      locale: language.locale,
      hostEvents: [statusEvent('connected', 'EUW'), sessionEvent(420), phaseEvent('Lobby')],
      hostScript: `host.respond('session_load', ${JSON.stringify(TOKEN)});`,
      productServer: scene.productServer,
      staticData: scene.staticData,
    });
    await expect.poll(() => page.locator('.card h2').first().textContent(), { timeout: 20_000 }).toBe('Lark#EUW');
    await page.locator('details.settings > summary').click();

    // One drag of the slider from the middle to the right end: one change, of its final value.
    const slider = page.getByRole('slider');
    await slider.scrollIntoViewIfNeeded();
    const track = (await slider.boundingBox())!;
    scene.productServer.clearLog();
    await page.mouse.move(track.x + track.width / 2, track.y + track.height / 2);
    await page.mouse.down();
    for (let x = track.width / 2; x <= track.width + 10; x += track.width / 10) await page.mouse.move(track.x + x, track.y + track.height / 2);
    expect(await slider.inputValue()).toBe('1');
    await page.mouse.up();
    await expect.poll(() => scene.productServer.requestsTo('PATCH', '/v1/me/settings').map((r) => r.json)).toEqual([{ metaVsPool: 1 }]);
    await expect.poll(() => slider.inputValue()).toBe('1');

    await page.getByRole('button', { name: language.deleteAccount }).click();
    await expectConfirmationInSight(page, language.cancel);
    await page.evaluate(() => window.scrollTo(0, 0));
    await atBothSizes(page, 'home-signed-in', language);

    await page.getByRole('button', { name: language.openHistory }).click();
    // The profile card has match rows too: wait for the history's own filters first.
    await expect.poll(() => page.locator('.filters').count(), { timeout: 15_000 }).toBe(1);
    await expect.poll(() => page.locator('li.match').count()).toBe(2);
    expect(await page.locator('section.home > p.muted').count()).toBe(0);
    await expect.poll(() => page.locator('li.match img').first().evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    await atBothSizes(page, 'history', language);
    await page.getByRole('button', { name: language.back }).click();

    await host(page, 'pushLcuEvent', phaseEvent('ChampSelect'));
    await host(page, 'pushLcuEvent', champSelectEvent(ahriAgainstZedSnapshot(true)));
    await expect.poll(() => page.locator('.setup__title').count(), { timeout: 20_000 }).toBe(1);
    await host(page, 'pushLcuEvent', phaseEvent('GameStart'));
    await expect.poll(() => page.locator('.plan li').count(), { timeout: 15_000 }).toBe(2);
    await atBothSizes(page, 'loading', language);

    await host(page, 'respond', 'live_own_items', []);
    await host(page, 'pushLcuEvent', phaseEvent('InProgress'));
    const strip = page.locator('.build-strip img');
    await expect.poll(() => strip.count(), { timeout: 15_000 }).toBeGreaterThan(2);
    const second = await strip.nth(1).getAttribute('src');
    await host(page, 'respond', 'live_own_items', [Number(/\/(\d+)\.png$/.exec(second ?? '')?.[1])]);
    await expect.poll(() => page.locator('.build-strip .owned').count(), { timeout: 15_000 }).toBe(1);
    await atBothSizes(page, 'in-game', language, () => expectOwnedMark(page, '.build-strip'));

    reply('GET', '/v1/matches', json(200, matchPage([matchSummary('EUW1_2', { gameStart: new Date().toISOString() })])));
    await host(page, 'pushLcuEvent', phaseEvent('EndOfGame'));
    await expect.poll(() => page.locator('.build-compare .owned').count(), { timeout: 20_000 }).toBe(2);
    await expect.poll(() => page.locator('figure.chart').count()).toBe(2);
    await atBothSizes(page, 'postgame', language, () => expectOwnedMark(page, '.build-compare'));
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
    routes.forEach((remove) => remove());
  });
});
