import { createHash } from 'node:crypto';
import { gunzipSync } from 'node:zlib';
import { afterEach, describe, expect, it } from 'vitest';
import { errorBody, gzipBundle, json, startFakeProductServer, type FakeProductServer } from './fake-product-server';

let server: FakeProductServer | undefined;
afterEach(async () => {
  await server?.close();
  server = undefined;
});

describe('fake product server', () => {
  it('answers preflights and every answer with CORS, and logs only real requests', async () => {
    server = await startFakeProductServer();
    server.reply('PATCH', '/v1/me/settings', json(200, { ok: true }));
    const preflight = await fetch(`${server.origin}/v1/me/settings`, { method: 'OPTIONS' });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-headers')).toMatch(/Authorization/);
    const answer = await fetch(`${server.origin}/v1/me/settings`, {
      method: 'PATCH',
      headers: { Authorization: 'Bearer t', 'Content-Type': 'application/json' },
      body: '{"tier":"gold"}',
    });
    expect(answer.headers.get('access-control-allow-origin')).toBe('*');
    expect(await answer.json()).toEqual({ ok: true });
    const missing = await fetch(`${server.origin}/nowhere`);
    expect(missing.status).toBe(404);
    expect(missing.headers.get('access-control-allow-origin')).toBe('*');
    expect(server.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['PATCH /v1/me/settings', 'GET /nowhere']);
    expect(server.requests[0]!.json).toEqual({ tier: 'gold' });
    expect(server.requests[0]!.headers.authorization).toBe('Bearer t');
  });

  it('matches parameters on the encoded path, plays scripted answers in order and lets later routes win', async () => {
    server = await startFakeProductServer();
    server.route('GET', '/v1/profile/:puuid', (req) => json(200, { puuid: req.params.puuid }));
    server.reply('GET', '/v1/me', json(401, errorBody('UNAUTHENTICATED')), json(200, { n: 2 }));
    const profile = await fetch(`${server.origin}/v1/profile/a%2Fb%23c?x=1`);
    expect(await profile.json()).toEqual({ puuid: 'a/b#c' });
    expect(server.requests[0]).toMatchObject({ path: '/v1/profile/a%2Fb%23c', rawQuery: 'x=1' });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) statuses.push((await fetch(`${server.origin}/v1/me`)).status);
    expect(statuses).toEqual([401, 200, 200]);
    const remove = server.reply('GET', '/v1/me', json(503, null));
    expect((await fetch(`${server.origin}/v1/me`)).status).toBe(503);
    remove();
    expect((await fetch(`${server.origin}/v1/me`)).status).toBe(200);
    expect(server.requestsTo('GET', '/v1/me')).toHaveLength(5);
  });

  it('hangs up when told to, so the page sees no answer', async () => {
    server = await startFakeProductServer();
    server.reply('GET', '/v1/me', { hangUp: true });
    await expect(fetch(`${server.origin}/v1/me`)).rejects.toThrow();
  });

  it('serves a gzipped bundle whose hash is that of the bytes served', async () => {
    server = await startFakeProductServer();
    const bundle = gzipBundle({ meta: { version: 'v1' } });
    server.reply('GET', '/bundle.json.gz', { bytes: bundle.bytes });
    const bytes = Buffer.from(await (await fetch(`${server.origin}/bundle.json.gz`)).arrayBuffer());
    expect(createHash('sha256').update(bytes).digest('hex')).toBe(bundle.sha256);
    expect(JSON.parse(gunzipSync(bytes).toString('utf8'))).toEqual({ meta: { version: 'v1' } });
  });
});

describe('fake product server in process', () => {
  it('answers through the same routes and log without a socket', async () => {
    server = await startFakeProductServer();
    server.reply('GET', '/v1/me', json(200, { ok: 1 }), { hangUp: true });
    const answer = await server.fetch('https://api.example/v1/me?x=%2F', { headers: { Authorization: 'Bearer t' } });
    expect([answer.status, await answer.json()]).toEqual([200, { ok: 1 }]);
    await expect(server.fetch('https://api.example/v1/me')).rejects.toThrow(TypeError);
    expect(server.requests[0]).toMatchObject({ path: '/v1/me', rawQuery: 'x=%2F', headers: { authorization: 'Bearer t' } });
  });
});
