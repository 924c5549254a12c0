import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FAKE_SERVER_PORT, launchChromium, openApp, saveScreenshot, type TestBrowser } from '../test-support/browser';
import { json, startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { phaseEvent, statusEvent } from '../test-support/lcu-events';
import { meRecord, profileRecord, PUUID, TOKEN } from '../test-support/server-records';

let chromium: TestBrowser;
let server: FakeProductServer;
beforeAll(async () => {
  chromium = await launchChromium();
  server = await startFakeProductServer({ port: FAKE_SERVER_PORT });
});
afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

const identity = { puuid: PUUID, gameName: 'Lark', tagLine: 'EUW' };

describe('account linking against the fake product server', () => {
  it('links the client account and shows it signed in', async () => {
    server.reply('POST', '/v1/auth/lcu-verify', json(200, { token: TOKEN, expiresAt: '2027-01-01T00:00:00Z', me: meRecord() }));
    server.reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
    const { page, context, errors } = await openApp(chromium, {
      locale: 'en-US',
      withServer: true,
      hostEvents: [statusEvent('connected', 'EUW'), phaseEvent('Lobby')],
      hostScript: `host.respond('lcu_local_identity', ${JSON.stringify(identity)});`,
    });
    await page.getByRole('button', { name: 'Link account' }).click();
    const confirm = page.getByRole('alertdialog');
    await expect.poll(() => confirm.textContent()).toContain('Link Lark#EUW (EUW)?');
    await confirm.getByRole('button', { name: 'Link', exact: true }).click();
    await expect.poll(() => page.locator('.card__head h2').textContent()).toBe('Lark#EUW');
    expect(await page.getByRole('button', { name: 'Link another account' }).isVisible()).toBe(true);

    const verify = server.requestsTo('POST', '/v1/auth/lcu-verify');
    expect(verify.map((r) => [r.headers.authorization, r.json])).toEqual([
      [undefined, { gameName: 'Lark', tagLine: 'EUW', platform: 'euw1', lcuPuuid: PUUID }],
    ]);
    expect(server.requestsTo('GET', '/v1/profile/:puuid').map((r) => r.headers.authorization)).toEqual([`Bearer ${TOKEN}`]);
    const stored = await page.evaluate(() =>
      (globalThis as { __LARK_FAKE_HOST__?: { callsOf(c: string): { args: unknown }[] } }).__LARK_FAKE_HOST__!.callsOf('session_store').map(
        (c) => c.args,
      ),
    );
    expect(stored).toEqual([{ token: TOKEN }]);
    await saveScreenshot(page, 'account-linked-en');
    // Requests this test leaves unscripted (such as a statistics bundle) may answer 404 and be logged.
    expect(errors.filter((e) => !/^Failed to load resource/.test(e))).toEqual([]);
    await context.close();
  });
});
