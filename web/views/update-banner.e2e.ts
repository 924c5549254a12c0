import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, saveScreenshot, type TestBrowser } from '../test-support/browser';
import { statusEvent } from '../test-support/lcu-events';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

const offer = { rid: 1, currentVersion: '0.1.0', version: '0.1.1', date: null, body: null, rawJson: {} };

describe('the update banner', () => {
  it.each([
    ['en-US', 960, 620, 'Version 0.1.1 is available.', 'Install and restart'],
    ['es-ES', 960, 620, 'Nueva versión 0.1.1 disponible.', 'Instalar y reiniciar'],
    ['en-US', 1180, 760, 'Version 0.1.1 is available.', 'Install and restart'],
    ['es-ES', 1180, 760, 'Nueva versión 0.1.1 disponible.', 'Instalar y reiniciar'],
  ])('sizes to its text and leaves the rest to the main area (%s, %dx%d)', async (locale, width, height, text, button) => {
    const { page, context, errors } = await openApp(chromium, {
      locale,
      viewport: { width, height },
      hostEvents: [statusEvent('searching')],
      hostScript: `host.respond('plugin:updater|check', ${JSON.stringify(offer)});`,
    });
    const banner = page.locator('.update');
    await expect.poll(() => banner.textContent()).toContain(text);
    expect(await page.locator('.update button').textContent()).toBe(button);
    const boxes = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const style = getComputedStyle(document.querySelector('.update button')!);
      return {
        header: box('.header').height,
        banner: box('.update').height,
        main: box('.main').height,
        footer: box('.legal').height,
        button: { background: style.backgroundColor, color: style.color },
      };
    });
    expect(boxes.banner).toBeLessThan(60);
    expect(boxes.header + boxes.banner + boxes.main + boxes.footer).toBeCloseTo(height, 0);
    expect(boxes.button).toEqual({ background: 'rgb(45, 212, 191)', color: 'rgb(6, 36, 32)' });
    await saveScreenshot(page, `update-banner-${locale}-${width}x${height}`);
    expect(errors).toEqual([]);
    await context.close();
  });
});
