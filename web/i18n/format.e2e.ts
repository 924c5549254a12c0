import { readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openApp, type TestBrowser } from '../test-support/browser';
import type { FormatResult } from './format.cases';

let chromium: TestBrowser;
beforeAll(async () => {
  chromium = await launchChromium();
});
afterAll(() => chromium?.close());

describe('formats in Chromium', () => {
  it('match the table exactly in both languages', async () => {
    const { page, context } = await openApp(chromium, { locale: 'en-US' });
    const code = readFileSync(process.env.LARK_E2E_FORMATS!, 'utf8');
    const results = (await page.evaluate(`${code}\n;LarkFormatCases.runFormatCases()`)) as FormatResult[];
    expect(results.length).toBeGreaterThan(0);
    expect(results.filter((r) => r.actual !== r.expected)).toEqual([]);
    await context.close();
  });
});
