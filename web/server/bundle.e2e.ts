// The statistics bundle and the static data in Chromium: the IndexedDB copy of a downloaded
// bundle, its reuse after a reload, and the champion data's patch label in the header.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, SERVER_ORIGIN, STATIC_ORIGIN, type TestBrowser } from '../test-support/browser';
import { generateBundle } from '../test-support/bundle-generator';
import { addBundleRoutes } from '../test-support/fake-bundle-routes';
import { json, startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { startFakeStaticData, type FakeStaticData } from '../test-support/fake-static-data';
import { statusEvent } from '../test-support/lcu-events';

let chromium: TestBrowser;
let productServer: FakeProductServer;
let staticData: FakeStaticData;
beforeAll(async () => {
  [chromium, productServer, staticData] = await Promise.all([launchChromium(), startFakeProductServer(), startFakeStaticData()]);
});
afterAll(async () => {
  await Promise.all([chromium?.close(), productServer?.close(), staticData?.close()]);
});

interface StoredEntry {
  readonly dbVersion: number;
  readonly keyPath: unknown;
  readonly autoIncrement: boolean;
  readonly keys: string[];
  readonly version: unknown;
  readonly sha256: string;
  readonly size: number;
  readonly isBytes: boolean;
}

/** The page's copy of one bundle; null until the page has created its database and written the key. */
function storedEntry(page: Page, key: string): Promise<StoredEntry | null> {
  return page.evaluate(async (key) => {
    // Opening a database the page has not created yet would create it without its store.
    if (!(await indexedDB.databases()).some((d) => d.name === 'larkspiral')) return null;
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open('larkspiral');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    try {
      if (!db.objectStoreNames.contains('bundles')) return null;
      const store = db.transaction('bundles', 'readonly').objectStore('bundles');
      const read = <T,>(request: IDBRequest<T>) =>
        new Promise<T>((resolve, reject) => {
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      const [entry, keys] = await Promise.all([read(store.get(key)), read(store.getAllKeys())]);
      if (!entry) return null;
      return {
        dbVersion: db.version,
        keyPath: store.keyPath,
        autoIncrement: store.autoIncrement,
        keys: keys.map(String),
        version: entry.version,
        sha256: entry.sha256,
        size: entry.bytes.byteLength,
        isBytes: entry.bytes instanceof Uint8Array,
      };
    } finally {
      db.close();
    }
  }, key);
}

describe('statistics bundle in the web view', () => {
  it('keeps the downloaded file in IndexedDB and reuses it after a reload while the descriptor is unchanged', async () => {
    const shelf = addBundleRoutes(productServer);
    const first = shelf.publish('euw1', 'emerald_plus', generateBundle('tiny', 5), { version: 5 });
    const { page, context, errors } = await openApp(chromium, {
      locale: 'en-US',
      hostEvents: [statusEvent('connected', 'EUW')],
      productServer,
      staticData,
    });

    await expect.poll(() => storedEntry(page, 'euw1:emerald_plus'), { timeout: 15_000 }).not.toBeNull();
    expect(await storedEntry(page, 'euw1:emerald_plus')).toEqual({
      dbVersion: 1,
      keyPath: null,
      autoIncrement: false,
      keys: ['euw1:emerald_plus'],
      version: 5,
      sha256: first.sha256,
      size: first.bytes.byteLength,
      isBytes: true,
    });
    const [descriptor] = shelf.descriptorRequests();
    expect(descriptor?.rawQuery).toBe('platform=euw1&tier=emerald_plus');
    expect(descriptor?.headers.authorization).toBeUndefined();
    expect(shelf.fileRequests()).toHaveLength(1);

    // A new connection asks again; the unchanged descriptor means no download.
    await page.reload();
    await expect.poll(() => shelf.descriptorRequests().length, { timeout: 15_000 }).toBe(2);
    await page.waitForTimeout(300);
    expect(shelf.fileRequests()).toHaveLength(1);

    // A new bundle of the key replaces the copy.
    const second = shelf.publish('euw1', 'emerald_plus', generateBundle('tiny', 6), { version: 6 });
    await page.reload();
    await expect.poll(async () => (await storedEntry(page, 'euw1:emerald_plus'))?.version, { timeout: 15_000 }).toBe(6);
    expect((await storedEntry(page, 'euw1:emerald_plus'))?.sha256).toBe(second.sha256);
    expect(shelf.fileRequests()).toHaveLength(2);

    expect(errors).toEqual([]);
    await context.close();
    shelf.remove();
  });
});

describe('static data in the web view', () => {
  it.each([
    ['en-US', 'Patch 11.17 data', '/cdn/11.17.1/data/en_US/champion.json', 'static-en'],
    ['es-ES', 'Datos del parche 11.17', '/cdn/11.17.1/data/es_ES/champion.json', 'static-es'],
  ])('shows the patch of the downloaded champion data in the header (%s)', async (locale, label, path, shot) => {
    staticData.requests.length = 0;
    const { page, context, errors } = await openApp(chromium, { locale, productServer, staticData });
    await expect.poll(() => page.locator('.header__patch').textContent(), { timeout: 15_000 }).toBe(label);
    expect(staticData.requests).toEqual(['/api/versions.json', path]);
    await saveScreenshot(page, shot);
    expect(errors).toEqual([]);
    await context.close();
  });

  it('shows the error text when the service fails', async () => {
    staticData.answer('/api/versions.json', { json: ['15.24'] });
    const { page, context } = await openApp(chromium, { locale: 'en-US', productServer, staticData });
    await expect
      .poll(() => page.locator('.header__patch').textContent(), { timeout: 15_000 })
      .toBe('Could not load Data Dragon. Ids will be shown instead.');
    staticData.clearAnswers();
    await context.close();
  });

  it('loads pictures from the compiled origin under the policy', async () => {
    const { page, context, errors } = await openApp(chromium, { locale: 'en-US', productServer, staticData });
    const loaded = await page.evaluate(async (origin) => {
      const image = new Image();
      image.src = `${origin}/cdn/11.17.1/img/champion/Aatrox.png`;
      await image.decode();
      return image.naturalWidth;
    }, STATIC_ORIGIN);
    expect(loaded).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('service stand-ins', () => {
  it('receive the page’s requests for the compiled origins with their headers and bodies', async () => {
    const remove = productServer.route('PATCH', '/v1/me/settings', (request) => json(200, { echo: request.json }));
    const { page, context, errors } = await openApp(chromium, { locale: 'en-US', productServer, staticData });
    const answer = await page.evaluate(async (origin) => {
      const response = await fetch(`${origin}/v1/me/settings`, {
        method: 'PATCH',
        headers: { Authorization: 'Bearer token', 'Content-Type': 'application/json' },
        body: '{"tier":"gold"}',
      });
      return { status: response.status, body: (await response.json()) as unknown };
    }, SERVER_ORIGIN);
    expect(answer).toEqual({ status: 200, body: { echo: { tier: 'gold' } } });
    expect(productServer.requestsTo('PATCH', '/v1/me/settings')[0]?.headers.authorization).toBe('Bearer token');
    expect(errors).toEqual([]);
    remove();
    await context.close();
  });
});
