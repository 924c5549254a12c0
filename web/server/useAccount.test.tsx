// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { errorBody, json, startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import { fetchInProcess } from '../test-support/server-fetch';
import {
  linkedAccount,
  meRecord,
  OTHER_TOKEN,
  profileRecord,
  PUUID,
  TOKEN,
} from '../test-support/server-records';
import type { Me } from './records';
import { BACKFILL_RELOAD_MS, END_OF_GAME_REFRESH_MS, useAccount } from './useAccount';

let server: FakeProductServer;
let host: FakeHost | undefined;
let unroute: (() => void)[] = [];

beforeAll(async () => {
  server = await startFakeProductServer();
});
afterAll(() => server.close());
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  vi.stubGlobal('fetch', fetchInProcess(server));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  unroute.forEach((remove) => remove());
  unroute = [];
  server.clearLog();
  host?.uninstall();
  host = undefined;
  localStorage.clear();
});

const reply = (...args: Parameters<FakeProductServer['reply']>) => unroute.push(server.reply(...args));
const route = (...args: Parameters<FakeProductServer['route']>) => unroute.push(server.route(...args));
const sent = () => server.requests.map((r) => `${r.method} ${r.path}`);

/** Lets every pending answer (host, server) reach the holder. */
async function flush() {
  for (let i = 0; i < 8; i += 1) await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
}
async function advance(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await flush();
}

/** Inside a host whose credential store holds `token`. */
function hostWithToken(token: string | null): FakeHost {
  host = installFakeHost();
  host.respond('session_load', token);
  return host;
}

function serveAccount(me: Me = meRecord()) {
  reply('GET', '/v1/me', json(200, me));
  reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
}

async function startHolder(phase: string | null = null) {
  const view = renderHook(({ p }) => useAccount(p), { initialProps: { p: phase } });
  await flush();
  return view;
}

async function signedIn(me: Me = meRecord()) {
  hostWithToken(TOKEN);
  serveAccount(me);
  const view = await startHolder();
  expect(view.result.current.state.status).toBe('signedIn');
  server.clearLog();
  return view;
}

describe('start-up', () => {
  it('goes anonymous at once outside the host, without any request, and links only with a client', async () => {
    const { result } = await startHolder();
    expect(result.current.state).toEqual({ status: 'anonymous' });
    expect(await result.current.readIdentity()).toBe('needsClient');
    expect(server.requests).toEqual([]);
  });

  it('signs in with the stored token: the Me, then the active account profile', async () => {
    hostWithToken(TOKEN);
    serveAccount();
    const { result } = await startHolder();
    expect(result.current.state).toEqual({ status: 'signedIn', token: TOKEN, me: meRecord(), profile: profileRecord() });
    expect(sent()).toEqual(['GET /v1/me', `GET /v1/profile/${PUUID}`]);
    expect(server.requests.every((r) => r.headers.authorization === `Bearer ${TOKEN}`)).toBe(true);
  });

  it('has no profile without an active account, or when the profile fails', async () => {
    hostWithToken(TOKEN);
    reply('GET', '/v1/me', json(200, meRecord([linkedAccount({ isActive: false })])), json(200, meRecord()));
    reply('GET', '/v1/profile/:puuid', json(500, errorBody('INTERNAL')));
    const first = await startHolder();
    expect(first.result.current.state).toMatchObject({ status: 'signedIn', profile: null });
    expect(sent()).toEqual(['GET /v1/me']);
    const second = await startHolder();
    expect(second.result.current.state).toMatchObject({ status: 'signedIn', profile: null });
  });

  it.each([
    ['a token refused with 401', json(401, errorBody('UNAUTHENTICATED')), 'anonymous', 1],
    ['an unreachable server', { hangUp: true }, 'offline', 0],
    ['an unreadable answer', json(200, { user: null }), 'offline', 0],
  ])('with %s: ends in the state of the table, clears the store only on 401, and asks nothing more', async (_, answer, status, clears) => {
    const fake = hostWithToken(TOKEN);
    localStorage.setItem('larkspiral.flashKey', 'F');
    reply('GET', '/v1/me', answer);
    const { result } = await startHolder('EndOfGame');
    expect(result.current.state).toEqual({ status });
    expect(result.current.settings).toEqual({ tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'F' });
    expect(fake.callsOf('session_clear')).toHaveLength(clears);
    await advance(END_OF_GAME_REFRESH_MS * 2);
    expect(sent()).toEqual(['GET /v1/me']);
  });

  it.each([
    [null, 'anonymous'],
    ['', 'anonymous'],
    [42, 'anonymous'],
  ])('reads a stored value of %j as no token', async (stored, status) => {
    host = installFakeHost();
    host.respond('session_load', stored);
    const { result } = await startHolder();
    expect(result.current.state.status).toBe(status);
    expect(server.requests).toEqual([]);
  });

  it('reads a failing credential store as no token', async () => {
    host = installFakeHost();
    host.fail('session_load', 'store_error');
    const { result } = await startHolder();
    expect(result.current.state.status).toBe('anonymous');
  });
});

describe('settings', () => {
  it.each([
    ['F', 'F'],
    ['f', 'D'],
    ['x', 'D'],
  ])('reads a stored Flash key %j as %s', async (stored, key) => {
    localStorage.setItem('larkspiral.flashKey', stored);
    const { result } = await startHolder();
    expect(result.current.settings.flashKey).toBe(key);
  });

  it('changes the memory settings at once while anonymous, sending nothing', async () => {
    const { result } = await startHolder();
    await act(() => result.current.updateSettings({ tier: 'gold' }));
    await act(() => result.current.updateSettings({ flashKey: 'F' }));
    expect(result.current.settings).toEqual({ tier: 'gold', metaVsPool: 0.5, flashKey: 'F' });
    expect(localStorage.getItem('larkspiral.flashKey')).toBe('F');
    expect(server.requests).toEqual([]);
  });

  it('sends one PATCH with the changed key while signed in and shows the new value only from its answer', async () => {
    const { result } = await signedIn();
    route('PATCH', '/v1/me/settings', async () => {
      expect(result.current.settings.tier).toBe('emerald_plus');
      return json(200, meRecord(undefined, { tier: 'gold' }));
    });
    await act(() => result.current.updateSettings({ tier: 'gold' }));
    expect(result.current.settings.tier).toBe('gold');
    expect(server.requests[0]!.body).toBe('{"tier":"gold"}');
    expect(sent()).toEqual(['PATCH /v1/me/settings', `GET /v1/profile/${PUUID}`]);
  });

  it('keeps the value of the latest change when an earlier change is answered last', async () => {
    const { result } = await signedIn();
    const answers: ((value: ReturnType<typeof json>) => void)[] = [];
    route('PATCH', '/v1/me/settings', () => new Promise((resolve) => answers.push(resolve)));
    const first = result.current.updateSettings({ metaVsPool: 0.6 });
    const second = result.current.updateSettings({ metaVsPool: 1 });
    await flush();
    expect(answers).toHaveLength(2);
    answers[1]!(json(200, meRecord(undefined, { metaVsPool: 1 })));
    await act(() => second);
    answers[0]!(json(200, meRecord(undefined, { metaVsPool: 0.6 })));
    await act(() => first);
    expect(result.current.settings.metaVsPool).toBe(1);
  });

  it('writes the Flash key before the request, and keeps it when the request fails, which reaches the caller', async () => {
    const { result } = await signedIn();
    route('PATCH', '/v1/me/settings', async () => {
      expect(localStorage.getItem('larkspiral.flashKey')).toBe('F');
      return json(500, errorBody('INTERNAL'));
    });
    await act(() => expect(result.current.updateSettings({ flashKey: 'F' })).rejects.toMatchObject({ status: 500 }));
    expect(result.current.state.status).toBe('signedIn');
    expect(result.current.settings.flashKey).toBe('D');
    expect(localStorage.getItem('larkspiral.flashKey')).toBe('F');
  });
});

describe('account operations', () => {
  it.each([
    ['activate', 'POST', '/v1/me/accounts/:puuid/activate'],
    ['unlink', 'DELETE', '/v1/me/accounts/:puuid'],
  ] as const)('%s takes the answered Me and asks only for the profile', async (operation, method, path) => {
    const { result } = await signedIn();
    const other = linkedAccount({ puuid: 'other-puuid-bbbbbbbbbbbbbbb' });
    reply(method, path, json(200, meRecord([other])));
    await act(() => result.current[operation]('other/puuid'));
    expect(sent()).toEqual([`${method} ${path.replace(':puuid', 'other%2Fpuuid')}`, 'GET /v1/profile/other-puuid-bbbbbbbbbbbbbbb']);
    expect(result.current.state).toMatchObject({ status: 'signedIn', me: meRecord([other]) });
  });

  it('refresh ignores a failed refresh request and reloads the Me and profile', async () => {
    const { result } = await signedIn();
    reply('POST', '/v1/profile/:puuid/refresh', json(503, errorBody('RIOT_UNAVAILABLE')));
    await act(() => result.current.refresh(PUUID));
    expect(sent()).toEqual([`POST /v1/profile/${PUUID}/refresh`, 'GET /v1/me', `GET /v1/profile/${PUUID}`]);
  });

  it.each([
    ['401', json(401, errorBody('UNAUTHENTICATED')), 'anonymous', 1],
    ['no answer', { hangUp: true }, 'offline', 0],
  ])('maps %s of an operation to a sign-out or offline', async (_, answer, status, clears) => {
    const { result } = await signedIn();
    reply('POST', '/v1/me/accounts/:puuid/activate', answer);
    await act(() => result.current.activate(PUUID));
    expect(result.current.state).toEqual({ status });
    expect(host!.callsOf('session_clear')).toHaveLength(clears);
  });

  it('does nothing while not signed in', async () => {
    const { result } = await startHolder();
    await act(() => result.current.activate(PUUID));
    await act(() => result.current.refresh(PUUID));
    expect(server.requests).toEqual([]);
  });
});

describe('timers', () => {
  it('reloads every 10 s while the backfill runs, and stops once it is done', async () => {
    const running = meRecord([linkedAccount({ backfill: { status: 'running', matchesFetched: 3 } })]);
    hostWithToken(TOKEN);
    reply('GET', '/v1/me', json(200, running), json(200, running), json(200, meRecord()));
    reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
    await startHolder();
    server.clearLog();
    await advance(BACKFILL_RELOAD_MS - 1);
    expect(sent()).toEqual([]);
    await advance(1);
    expect(sent()).toEqual(['GET /v1/me', `GET /v1/profile/${PUUID}`]);
    await advance(BACKFILL_RELOAD_MS);
    expect(sent()).toHaveLength(4);
    await advance(BACKFILL_RELOAD_MS * 3);
    expect(sent()).toHaveLength(4);
  });

  it('keeps the state when a reload fails with another status, and tries again', async () => {
    const running = meRecord([linkedAccount({ backfill: { status: 'pending', matchesFetched: 0 } })]);
    const view = await signedIn(running);
    reply('GET', '/v1/me', json(502, errorBody('INTERNAL')), json(200, running));
    await advance(BACKFILL_RELOAD_MS);
    expect(view.result.current.state.status).toBe('signedIn');
    await advance(BACKFILL_RELOAD_MS);
    expect(sent()).toEqual(['GET /v1/me', 'GET /v1/me', `GET /v1/profile/${PUUID}`]);
  });

  it('refreshes the profile 60 s after the game ends, then reloads', async () => {
    const { rerender } = await signedIn();
    reply('POST', '/v1/profile/:puuid/refresh', { status: 202 });
    rerender({ p: 'EndOfGame' });
    await advance(END_OF_GAME_REFRESH_MS - 1);
    expect(sent()).toEqual([]);
    await advance(1);
    expect(sent()).toEqual([`POST /v1/profile/${PUUID}/refresh`, 'GET /v1/me', `GET /v1/profile/${PUUID}`]);
  });

  it('sends nothing when the client leaves the end of the game within 60 s, or the player signs out', async () => {
    const { result, rerender } = await signedIn();
    reply('POST', '/v1/auth/logout', { status: 204 });
    rerender({ p: 'EndOfGame' });
    await advance(30_000);
    rerender({ p: 'Lobby' });
    await advance(END_OF_GAME_REFRESH_MS);
    rerender({ p: 'EndOfGame' });
    await act(() => result.current.logout());
    await advance(END_OF_GAME_REFRESH_MS);
    expect(sent()).toEqual(['POST /v1/auth/logout']);
  });

  it('does not let a reload answered after sign-out bring the session back', async () => {
    const running = meRecord([linkedAccount({ backfill: { status: 'running', matchesFetched: 1 } })]);
    const { result } = await signedIn(running);
    let answer: (value: ReturnType<typeof json>) => void = () => {};
    route('GET', '/v1/me', () => new Promise((resolve) => (answer = resolve)));
    reply('POST', '/v1/auth/logout', { status: 204 });
    await advance(BACKFILL_RELOAD_MS);
    await act(() => result.current.logout());
    answer(json(200, running));
    await flush();
    expect(result.current.state).toEqual({ status: 'anonymous' });
  });
});

describe('linking', () => {
  const identity = { puuid: 'p'.repeat(30), gameName: 'Lark', tagLine: 'EUW' };
  const verified = (token: string, me = meRecord()) => json(200, { token, expiresAt: '2027-01-01T00:00:00Z', me });

  it('reads the client identity, and needs the client when it answers null, fails or answers nonsense', async () => {
    host = installFakeHost();
    const { result } = await startHolder();
    host.respond('lcu_local_identity', identity);
    expect(await result.current.readIdentity()).toEqual(identity);
    for (const reply of [null, { puuid: 1 }]) {
      host.respond('lcu_local_identity', reply);
      expect(await result.current.readIdentity()).toBe('needsClient');
    }
    host.fail('lcu_local_identity', 'not_connected');
    expect(await result.current.readIdentity()).toBe('needsClient');
  });

  it('links anonymously without a token, stores the answered token and signs in', async () => {
    const fake = hostWithToken(null);
    reply('POST', '/v1/auth/lcu-verify', verified(TOKEN));
    reply('GET', '/v1/profile/:puuid', json(200, profileRecord()));
    const { result } = await startHolder();
    let code: string | null = 'unset';
    await act(async () => {
      code = await result.current.link(identity, 'euw1');
    });
    expect(code).toBeNull();
    expect(result.current.state).toEqual({ status: 'signedIn', token: TOKEN, me: meRecord(), profile: profileRecord() });
    expect(server.requests[0]!.headers.authorization).toBeUndefined();
    expect(server.requests[0]!.json).toEqual({ gameName: 'Lark', tagLine: 'EUW', platform: 'euw1', lcuPuuid: identity.puuid });
    expect(fake.callsOf('session_store').map((c) => c.args)).toEqual([{ token: TOKEN }]);
    expect(sent()).toEqual(['POST /v1/auth/lcu-verify', `GET /v1/profile/${PUUID}`]);
  });

  it('links another account with the current token and takes the new session', async () => {
    const { result } = await signedIn();
    reply('POST', '/v1/auth/lcu-verify', verified(OTHER_TOKEN));
    await act(() => result.current.link(identity, 'euw1'));
    expect(server.requests[0]!.headers.authorization).toBe(`Bearer ${TOKEN}`);
    expect(result.current.state).toMatchObject({ status: 'signedIn', token: OTHER_TOKEN });
  });

  it.each([
    ['a refusal', json(403, errorBody('FORBIDDEN')), null, 'FORBIDDEN'],
    ['an unreachable server', { hangUp: true }, null, 'OFFLINE'],
    ['an answer that fails its record', json(200, { token: TOKEN }), null, 'INTERNAL'],
    ['a token the host will not store', verified('short'), 'store_error', 'INTERNAL'],
  ])('answers the code of %s and leaves the state as it was', async (_, answer, storeError, code) => {
    const fake = hostWithToken(null);
    if (storeError) fake.fail('session_store', storeError);
    reply('POST', '/v1/auth/lcu-verify', answer);
    const { result } = await startHolder();
    let got: string | null = null;
    await act(async () => {
      got = await result.current.link(identity, 'euw1');
    });
    expect(got).toBe(code);
    expect(result.current.state).toEqual({ status: 'anonymous' });
  });
});

describe('sign-out, export and deletion', () => {
  it.each([
    ['offline', { hangUp: true }],
    ['loading', null],
  ] as const)('logs out while %s: the stored token is cleared and the state is anonymous', async (_, answer) => {
    const fake = hostWithToken(TOKEN);
    if (answer) reply('GET', '/v1/me', answer);
    else route('GET', '/v1/me', () => new Promise(() => {}));
    const { result } = await startHolder();
    await act(() => result.current.logout());
    expect(result.current.state).toEqual({ status: 'anonymous' });
    expect(fake.callsOf('session_clear')).toHaveLength(1);
    expect(sent()).toEqual(['GET /v1/me']);
  });

  it.each([
    ['the player signs out', 'logout'],
    ['the server refuses the token', 'unauthorized'],
  ] as const)('leaves the session before the token is deleted when %s: nothing started meanwhile brings it back', async (_, how) => {
    const running = meRecord([linkedAccount({ backfill: { status: 'running', matchesFetched: 1 } })]);
    const { result } = await signedIn(running);
    host!.defer('session_clear');
    reply('POST', '/v1/auth/logout', { status: 204 });
    if (how === 'logout') {
      void result.current.logout();
    } else {
      reply('POST', `/v1/me/accounts/${PUUID}/activate`, json(401, errorBody('UNAUTHENTICATED')));
      void result.current.activate(PUUID);
    }
    await flush();
    expect(host!.deferred('session_clear')).toHaveLength(1);
    expect(result.current.state).toEqual({ status: 'anonymous' });
    // While the credential store is still busy: a refresh, a settings change and the reload timer.
    server.clearLog();
    await act(() => result.current.refresh(PUUID));
    await act(() => result.current.updateSettings({ tier: 'gold' }));
    await advance(BACKFILL_RELOAD_MS);
    host!.deferred('session_clear')[0]!.resolve(null);
    await flush();
    expect(result.current.state).toEqual({ status: 'anonymous' });
    expect(sent()).toEqual([]);
  });

  it('signs out locally even when the logout request fails, and keeps the memory settings', async () => {
    localStorage.setItem('larkspiral.flashKey', 'F');
    const { result } = await signedIn();
    expect(result.current.settings.flashKey).toBe('D');
    reply('POST', '/v1/auth/logout', { hangUp: true });
    await act(() => result.current.logout());
    expect(result.current.state).toEqual({ status: 'anonymous' });
    expect(result.current.settings).toEqual({ tier: 'emerald_plus', metaVsPool: 0.5, flashKey: 'F' });
    expect(server.requests[0]!.headers.authorization).toBe(`Bearer ${TOKEN}`);
  });

  it('exports inside the host through save_export, answering the written path', async () => {
    const { result } = await signedIn();
    reply('GET', '/v1/me/export', { status: 200, text: '{"user":{}}' });
    host!.respond('save_export', '/home/p/Downloads/larkspiral-export-1.json');
    let path: string | null = null;
    await act(async () => {
      path = await result.current.exportData();
    });
    expect(path).toBe('/home/p/Downloads/larkspiral-export-1.json');
    expect(host!.callsOf('save_export').map((c) => c.args)).toEqual([{ contents: '{"user":{}}' }]);
    host!.fail('save_export', 'no_downloads_folder');
    await act(() => expect(result.current.exportData()).rejects.toBe('no_downloads_folder'));
  });

  it('exports outside the host as a download, and answers null when not signed in', async () => {
    const anonymous = await startHolder();
    expect(await anonymous.result.current.exportData()).toBeNull();
    serveAccount();
    reply('POST', '/v1/auth/lcu-verify', json(200, { token: TOKEN, expiresAt: '2027-01-01T00:00:00Z', me: meRecord() }));
    reply('GET', '/v1/me/export', { status: 200, text: '{}' }, json(500, errorBody('INTERNAL')));
    await act(() => anonymous.result.current.link({ puuid: 'p'.repeat(30), gameName: 'A', tagLine: 'B' }, 'euw1'));
    URL.createObjectURL = vi.fn(() => 'blob:export');
    URL.revokeObjectURL = vi.fn();
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    expect(await anonymous.result.current.exportData()).toBe('larkspiral-export.json');
    expect(clicked).toHaveBeenCalledOnce();
    await expect(anonymous.result.current.exportData()).rejects.toMatchObject({ code: 'EXPORT_FAILED', status: 500 });
  });

  it('deletes the user and signs out; a failed deletion changes nothing', async () => {
    const { result } = await signedIn();
    reply('DELETE', '/v1/me', json(500, errorBody('INTERNAL')), { status: 204 });
    await act(() => expect(result.current.deleteAccount()).rejects.toMatchObject({ status: 500 }));
    expect(result.current.state.status).toBe('signedIn');
    expect(host!.callsOf('session_clear')).toHaveLength(0);
    await act(() => result.current.deleteAccount());
    expect(result.current.state).toEqual({ status: 'anonymous' });
    expect(host!.callsOf('session_clear')).toHaveLength(1);
  });
});
