import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { errorBody, json, startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { fetchThrough } from '../test-support/server-fetch';
import { meRecord, profileRecord, TOKEN } from '../test-support/server-records';
import { api, ApiError, apiRequest, failureCode } from './api';
import { meSchema } from './records';

let server: FakeProductServer;
beforeAll(async () => {
  server = await startFakeProductServer();
  vi.stubGlobal('fetch', fetchThrough(server));
});
afterAll(async () => {
  vi.unstubAllGlobals();
  await server.close();
});
let unroute: (() => void)[] = [];
afterEach(() => {
  unroute.forEach((remove) => remove());
  unroute = [];
  server.clearLog();
});
const reply = (...args: Parameters<FakeProductServer['reply']>) => unroute.push(server.reply(...args));

async function failure(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

const verifyRequest = { gameName: ' Lark ', tagLine: 'EUW', platform: 'euw1', lcuPuuid: 'p'.repeat(30) };
const verifyAnswer = { token: TOKEN, expiresAt: '2027-01-01T00:00:00Z', me: meRecord() };

describe('apiRequest', () => {
  it('sends the token as Bearer only when it is a non-empty text, and JSON only with a body', async () => {
    reply('POST', '/v1/auth/lcu-verify', json(200, verifyAnswer));
    await api.verify(verifyRequest, null);
    await api.verify(verifyRequest, TOKEN);
    await apiRequest('/v1/auth/lcu-verify', { method: 'POST', token: '', schema: null });
    const [anonymous, signedIn, empty] = server.requests;
    expect(anonymous!.headers.authorization).toBeUndefined();
    expect(anonymous!.headers['content-type']).toBe('application/json');
    // The identity's values go out untrimmed, in the record's key order.
    expect(anonymous!.body).toBe(JSON.stringify(verifyRequest));
    expect(signedIn!.headers.authorization).toBe(`Bearer ${TOKEN}`);
    expect(empty!.headers.authorization).toBeUndefined();
    expect(empty!.headers['content-type']).toBeUndefined();
    expect(empty!.body).toBe('');
  });

  it.each([
    ['a coded error body', json(401, errorBody('UNAUTHENTICATED')), 401, 'UNAUTHENTICATED'],
    ['an HTML body', { status: 502, text: '<html>Bad gateway</html>' }, 502, 'INTERNAL'],
    ['an empty body', { status: 500 }, 500, 'INTERNAL'],
    ['a code outside the known set', json(418, errorBody('TEAPOT')), 418, 'TEAPOT'],
    ['a null code', json(429, { error: { code: null } }), 429, 'INTERNAL'],
    ['an error that is not a record', json(400, { error: 'VALIDATION_FAILED' }), 400, 'INTERNAL'],
  ])('turns an error answer with %s into one ApiError', async (_, answer, status, code) => {
    reply('GET', '/v1/me', answer);
    const error = await failure(api.me(TOKEN));
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, code, message: code });
  });

  it('reports no answer as OFFLINE with status 0', async () => {
    reply('GET', '/v1/me', { hangUp: true });
    expect(await failure(api.me(TOKEN))).toMatchObject({ status: 0, code: 'OFFLINE' });
  });

  it('passes a parse or validation failure of a 2xx answer on unchanged, which callers count as INTERNAL', async () => {
    reply('GET', '/v1/me', json(200, { user: {} }), { status: 200 });
    const invalid = await failure(api.me(TOKEN));
    expect(invalid).not.toBeInstanceOf(ApiError);
    expect(failureCode(invalid)).toBe('INTERNAL');
    const empty = await failure(api.me(TOKEN));
    expect(empty).toBeInstanceOf(SyntaxError);
  });

  it('returns the validated record with unknown keys dropped and defaults filled in', async () => {
    const me = meRecord();
    const sent = { ...me, extra: 1, user: { ...me.user, settings: { tier: 'gold', extra: true } } };
    reply('GET', '/v1/me', json(200, sent));
    const got = await api.me(TOKEN);
    expect(got).toEqual({ ...me, user: { ...me.user, settings: { tier: 'gold', metaVsPool: 0.5, flashKey: 'D' } } });
    expect(meSchema.parse(got)).toEqual(got);
  });
});

describe('api operations', () => {
  it('does not read the bodies of refresh, logout, deleteMe and feedback', async () => {
    reply('POST', '/v1/profile/:puuid/refresh', { status: 202 });
    reply('POST', '/v1/auth/logout', { status: 200, text: 'not json' });
    reply('DELETE', '/v1/me', { status: 204 });
    reply('POST', '/v1/feedback', json(201, { anything: true }));
    expect(await api.refresh(TOKEN, 'p')).toBeNull();
    expect(await api.logout(TOKEN)).toBeNull();
    expect(await api.deleteMe(TOKEN)).toBeNull();
    expect(await api.feedback(TOKEN, { matchId: 'EUW1_1', helpful: true, followedBuild: 0.5 })).toBeNull();
    expect(server.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      'POST /v1/profile/p/refresh',
      'POST /v1/auth/logout',
      'DELETE /v1/me',
      'POST /v1/feedback',
    ]);
  });

  it('percent-encodes a path parameter into one segment', async () => {
    reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
    reply('POST', '/v1/me/accounts/:puuid/activate', json(200, meRecord()));
    reply('GET', '/v1/matches/:id/postgame', json(404, errorBody('NOT_FOUND')));
    await api.profile(TOKEN, 'a/b#c d?é');
    await api.activate(TOKEN, "x/y!*'()");
    await failure(api.postgame(TOKEN, 'EUW1/9'));
    expect(server.requests.map((r) => r.path)).toEqual([
      '/v1/profile/a%2Fb%23c%20d%3F%C3%A9',
      "/v1/me/accounts/x%2Fy!*'()/activate",
      '/v1/matches/EUW1%2F9/postgame',
    ]);
    expect(server.requests[0]!.params.puuid).toBe('a/b#c d?é');
  });

  it('sends the history query keys in the caller order, leaving out absent ones', async () => {
    reply('GET', '/v1/matches', json(200, { matches: [], nextCursor: null }));
    await api.history(TOKEN, { puuid: 'P 1+&', limit: 1 });
    await api.history(TOKEN, { puuid: 'P', queue: 420, role: undefined, limit: 20, cursor: 'c/2' });
    expect(server.requests.map((r) => r.rawQuery)).toEqual(['puuid=P+1%2B%26&limit=1', 'puuid=P&queue=420&limit=20&cursor=c%2F2']);
  });

  it('sends a settings change with only the changed key, and the loading request without a body', async () => {
    reply('PATCH', '/v1/me/settings', json(200, meRecord(undefined, { tier: 'gold' })));
    reply('POST', '/v1/recommendations/loading', json(404, errorBody('NOT_FOUND')));
    const me = await api.settings(TOKEN, { tier: 'gold' });
    expect(me.user.settings.tier).toBe('gold');
    expect(await failure(api.loading(TOKEN))).toMatchObject({ status: 404, code: 'NOT_FOUND' });
    expect(server.requests[0]!.body).toBe('{"tier":"gold"}');
    expect(server.requests[1]!.body).toBe('');
    expect(server.requests[1]!.headers.authorization).toBe(`Bearer ${TOKEN}`);
  });

  it('fetches the export as raw text, failing only with EXPORT_FAILED', async () => {
    reply('GET', '/v1/me/export', { status: 200, text: '{"user": 1}  ' }, json(500, errorBody('INTERNAL')), { hangUp: true });
    expect(await api.exportData('')).toBe('{"user": 1}  ');
    // Set even for an empty token; fetch trims the value's trailing blank on the way out.
    expect(server.requests[0]!.headers.authorization).toBe('Bearer');
    expect(await failure(api.exportData(TOKEN))).toMatchObject({ status: 500, code: 'EXPORT_FAILED' });
    expect(await failure(api.exportData(TOKEN))).toMatchObject({ status: 0, code: 'EXPORT_FAILED' });
  });
});
