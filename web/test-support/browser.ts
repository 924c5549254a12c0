// Chromium for the browser tests (run by tools/run-e2e.mjs): Debian's build,
// headless, a fresh profile per launch, nothing reaching beyond loopback.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page, type Route } from 'playwright-core';
import { generateBundle } from './bundle-generator';
import { addBundleRoutes } from './fake-bundle-routes';
import { startFakeProductServer, type FakeProductServer } from './fake-product-server';
import { startFakeStaticData, type FakeStaticData } from './fake-static-data';

export const BASE_URL = process.env.LARK_E2E_URL ?? '';
/** The product server and static-data origins compiled into the page. */
export const SERVER_ORIGIN = process.env.LARK_E2E_SERVER_ORIGIN ?? '';
export const STATIC_ORIGIN = process.env.LARK_E2E_STATIC_ORIGIN ?? '';
/** The same page built with the fake product server's origin (tools/run-e2e.mjs). */
export const SERVER_BUILD_URL = process.env.LARK_E2E_SERVER_BUILD_URL ?? '';
/** The loopback port that build's product server address points at; the test starts the fake there. */
export const FAKE_SERVER_PORT = Number(process.env.LARK_E2E_FAKE_SERVER_PORT ?? 0);
const RESULTS = process.env.LARK_E2E_RESULTS ?? join(process.cwd(), 'test-results');

export interface TestBrowser {
  readonly browser: Browser;
  close(): Promise<void>;
}

export async function launchChromium(): Promise<TestBrowser> {
  if (!BASE_URL) throw new Error('run the browser tests with "npm run e2e"');
  // Playwright gives every launch a fresh --user-data-dir of its own and removes it on close.
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      await closeDefaultServices();
    },
  };
}

interface Services {
  readonly productServer: FakeProductServer;
  readonly staticData: FakeStaticData;
}

let defaults: Promise<Services> | undefined;

/** Shared stand-ins for pages that bring none: the static fixtures, and a tiny bundle for every key. */
export function defaultServices(): Promise<Services> {
  defaults ??= (async () => {
    const [productServer, staticData] = await Promise.all([startFakeProductServer(), startFakeStaticData()]);
    addBundleRoutes(productServer).publish('*', '*', generateBundle('tiny', 1));
    return { productServer, staticData };
  })();
  return defaults;
}

async function closeDefaultServices(): Promise<void> {
  const services = await defaults;
  defaults = undefined;
  await Promise.all([services?.productServer.close(), services?.staticData.close()]);
}

/** Sends the page's requests for one compiled origin to a stand-in on loopback. */
async function forward(context: BrowserContext, from: string, to: string): Promise<void> {
  if (!from) throw new Error('run the browser tests with "npm run e2e"');
  await context.route(
    (url) => url.href.startsWith(`${from}/`),
    async (route: Route) => {
      try {
        const response = await route.fetch({ url: `${to}${route.request().url().slice(from.length)}`, maxRedirects: 0 });
        await route.fulfill({ response });
      } catch {
        // The stand-in hung up: the page sees a failed request, as with an unreachable server.
        await route.abort('connectionfailed').catch(() => undefined);
      }
    },
  );
}

export interface OpenedPage {
  readonly context: BrowserContext;
  readonly page: Page;
  /** Console errors and page errors seen so far (policy violations show up here). */
  readonly errors: string[];
}

export interface PageOptions {
  /** The browser's preferred language, as the interface reads it at start. */
  readonly locale: string;
  /** Installs the fake host before the page's scripts and records these events for the replay. */
  readonly hostEvents?: readonly unknown[];
  /** Script run right after the fake host is installed, with it as `host` (scripted answers). */
  readonly hostScript?: string;
  /** Opens the build whose product server is the fake one on FAKE_SERVER_PORT, and lets the page reach it. */
  readonly withServer?: boolean;
  /** Answers for the compiled product server origin (not with `withServer`); the shared default when absent. */
  readonly productServer?: FakeProductServer;
  /** Answers for the static-data origin; the shared default when absent. */
  readonly staticData?: FakeStaticData;
  /** The window's inner size; the program's default window when absent. */
  readonly viewport?: { readonly width: number; readonly height: number };
}

/** The program's window at its default size and at its smallest. */
export const DEFAULT_WINDOW = { width: 1180, height: 760 } as const;
export const SMALLEST_WINDOW = { width: 960, height: 620 } as const;

export async function openApp(test: TestBrowser, options: PageOptions): Promise<OpenedPage> {
  const context = await test.browser.newContext({ locale: options.locale, viewport: options.viewport ?? DEFAULT_WINDOW });
  const base = options.withServer ? SERVER_BUILD_URL : BASE_URL;
  if (!base) throw new Error('run the browser tests with "npm run e2e"');
  const reachable = options.withServer ? [`${base}/`, `http://127.0.0.1:${FAKE_SERVER_PORT}/`] : [`${base}/`];
  // Only the test servers are reachable; anything else fails at once instead of leaving the machine.
  await context.route(
    (url) => !reachable.some((prefix) => url.href.startsWith(prefix)),
    (route) => route.abort(),
  );
  // Registered later, so tried first: the compiled service origins go to their stand-ins. The
  // build made for the fake product server reaches it directly.
  const fallback = (options.productServer || options.withServer) && options.staticData ? undefined : await defaultServices();
  if (!options.withServer) await forward(context, SERVER_ORIGIN, (options.productServer ?? fallback!.productServer).origin);
  await forward(context, STATIC_ORIGIN, (options.staticData ?? fallback!.staticData).origin);
  if (options.hostEvents) {
    await context.addInitScript({ content: readFileSync(process.env.LARK_E2E_FAKE_HOST!, 'utf8') });
    await context.addInitScript({
      content: `for (const e of ${JSON.stringify(options.hostEvents)}) globalThis.__LARK_FAKE_HOST__.record(e);`,
    });
    if (options.hostScript) {
      await context.addInitScript({ content: `((host) => { ${options.hostScript} })(globalThis.__LARK_FAKE_HOST__);` });
    }
  }
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${base}/`);
  return { context, page, errors };
}

export async function saveScreenshot(page: Page, name: string): Promise<void> {
  mkdirSync(RESULTS, { recursive: true });
  await page.screenshot({ path: join(RESULTS, `${name}.png`), fullPage: true });
}
