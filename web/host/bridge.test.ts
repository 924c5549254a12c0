import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import { Channel, NOT_INSIDE_HOST, invokeCommand, isInsideHost, listenToEvent } from './bridge';
import { autostart, lazyModule, processControl, updater } from './facilities';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});
afterEach(() => {
  host.uninstall();
});

describe('invokeCommand', () => {
  it('writes one call per invoke with undefined keys left out and null kept', async () => {
    host.respond('lcu_import_runes', { status: 'imported', name: 'Larkspiral: Ahri' });
    const answer = await invokeCommand('lcu_import_runes', {
      request: { championName: 'Ahri', perkIds: [1, 2], replacePageId: null, note: undefined },
      extra: undefined,
    });
    expect(answer).toEqual({ status: 'imported', name: 'Larkspiral: Ahri' });
    const [call] = host.calls;
    expect(JSON.parse(call!.raw)).toEqual({
      id: call!.id,
      cmd: 'lcu_import_runes',
      args: { request: { championName: 'Ahri', perkIds: [1, 2], replacePageId: null } },
      key: host.key,
    });
    expect(call!.raw).not.toContain('note');
    expect(call!.raw).not.toContain('extra');
  });

  it.each([
    ['an error word', 'not_connected'],
    ['a host text', 'invalid args `enabled` for command `set_close_to_tray`'],
    ['a record', { code: 7 }],
    ['null', null],
  ])('passes %s through unchanged on rejection', async (_, error) => {
    host.fail('set_close_to_tray', error);
    await expect(invokeCommand('set_close_to_tray', { enabled: true })).rejects.toEqual(error);
  });

  it('matches each answer to its own call whatever the order of answers', async () => {
    host.defer('session_load');
    const first = invokeCommand('session_load');
    const second = invokeCommand('session_load');
    await host.settle();
    const [a, b] = host.deferred('session_load');
    b!.resolve('second-token');
    a!.reject('store_error');
    await expect(second).resolves.toBe('second-token');
    await expect(first).rejects.toBe('store_error');
  });

  it('gets no answer at all when the invoke key is wrong', async () => {
    host.uninstall();
    const lines: string[] = [];
    host = installFakeHost({ key: 'a'.repeat(64), pageKey: 'b'.repeat(64), log: (l) => lines.push(l) });
    const settled = vi.fn();
    invokeCommand('lcu_replay').then(settled, settled);
    await host.settle();
    await host.settle();
    expect(settled).not.toHaveBeenCalled();
    expect(host.calls).toEqual([]);
    expect(host.dropped).toHaveLength(1);
    expect(lines).toEqual([`dropped a call with the wrong invoke key: ${'b'.repeat(64)}`]);
  });

  it('sends nothing outside the host', async () => {
    host.uninstall();
    const post = vi.fn();
    globalThis.__LARK_IPC__ = { key: 'k', post };
    try {
      for (const flag of [undefined, false]) {
        globalThis.__LARK_INSIDE_HOST__ = flag;
        expect(isInsideHost()).toBe(false);
        await expect(invokeCommand('lcu_replay')).rejects.toBe(NOT_INSIDE_HOST);
        await expect(listenToEvent('lcu-event', () => {})).rejects.toBe(NOT_INSIDE_HOST);
        await expect(autostart.isEnabled()).rejects.toBe(NOT_INSIDE_HOST);
      }
      expect(post).not.toHaveBeenCalled();
    } finally {
      delete globalThis.__LARK_IPC__;
      delete globalThis.__LARK_INSIDE_HOST__;
      host = installFakeHost();
    }
  });
});

describe('listenToEvent', () => {
  it('subscribes for any target, delivers at once and releases the page side before the host', async () => {
    const seen: unknown[] = [];
    const release = await listenToEvent('lcu-event', (d) => seen.push(d.payload));
    const [listen] = host.callsOf('plugin:event|listen');
    expect(listen!.args).toEqual({ event: 'lcu-event', target: { kind: 'Any' }, handler: expect.any(Number) });

    host.pushLcuEvent({ kind: 'gameflowPhase', phase: 'Lobby' });
    await host.settle();
    expect(seen).toEqual([{ kind: 'gameflowPhase', phase: 'Lobby' }]);

    // A delivery already on its way when the release starts must not reach the callback.
    host.defer('plugin:event|unlisten');
    host.pushLcuEvent({ kind: 'gameflowPhase', phase: 'Matchmaking' });
    const released = release();
    await host.settle();
    expect(seen).toHaveLength(1);
    const [unlisten] = host.deferred('plugin:event|unlisten');
    expect(unlisten!.args).toEqual({ event: 'lcu-event', eventId: host.listeners('lcu-event')[0]!.eventId });
    unlisten!.resolve(null);
    await released;
  });

  it('rejects with the host error and forgets the callback when the host refuses', async () => {
    host.fail('plugin:event|listen', 'event.listen not allowed');
    await expect(listenToEvent('lcu-event', () => {})).rejects.toBe('event.listen not allowed');
    const handler = host.callsOf('plugin:event|listen')[0]!.args.handler as number;
    const spy = vi.fn();
    // A callback id that is no longer registered is a no-op.
    globalThis.__LARK_BRIDGE__!.callback(handler, spy);
    expect(spy).not.toHaveBeenCalled();
  });
});

describe('Channel', () => {
  it('hands messages on in index order and closes after the last one before the end mark', async () => {
    const got: unknown[] = [];
    const channel = new Channel<string>((m) => got.push(m));
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);

    host.sendToChannel(channel.id, 2, 'c');
    host.closeChannel(channel.id, 4);
    host.sendToChannel(channel.id, 0, 'a');
    await host.settle();
    expect(got).toEqual(['a']);
    host.sendToChannel(channel.id, 3, 'd');
    host.sendToChannel(channel.id, 1, 'b');
    await host.settle();
    expect(got).toEqual(['a', 'b', 'c', 'd']);
    expect(channel.closed).toBe(true);

    host.sendToChannel(channel.id, 4, 'late');
    await host.settle();
    expect(got).toEqual(['a', 'b', 'c', 'd']);
  });

  it('keeps going when its handler throws and drops messages without a handler', async () => {
    const errors: unknown[] = [];
    const onError = (e: unknown) => errors.push(e);
    process.on('uncaughtException', onError);
    try {
      const got: unknown[] = [];
      const channel = new Channel<number>((m) => {
        got.push(m);
        if (m === 0) throw new Error('boom');
      });
      const silent = new Channel();
      host.sendToChannel(channel.id, 0, 0);
      host.sendToChannel(channel.id, 1, 1);
      host.sendToChannel(silent.id, 0, { progress: 1 });
      host.closeChannel(silent.id, 1);
      await host.settle();
      expect(got).toEqual([0, 1]);
      expect(silent.closed).toBe(true);
    } finally {
      process.off('uncaughtException', onError);
    }
  });
});

describe('facility bindings', () => {
  it('loads a binding once for concurrent and later calls, and again after a failed load', async () => {
    let loads = 0;
    const load = lazyModule(async () => {
      loads += 1;
      if (loads === 1) throw new Error('chunk missing');
      return { n: loads };
    });
    const [a, b] = await Promise.allSettled([load(), load()]);
    expect([a.status, b.status, loads]).toEqual(['rejected', 'rejected', 1]);
    expect(await Promise.all([load(), load()])).toEqual([{ n: 2 }, { n: 2 }]);
    expect(await load()).toEqual({ n: 2 });
    expect(loads).toBe(2);
  });

  it('sends each operation under its facility command', async () => {
    host.respond('plugin:autostart|is_enabled', true);
    expect(await autostart.isEnabled()).toBe(true);
    await autostart.enable();
    await autostart.disable();
    await processControl.relaunch();
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:autostart|is_enabled', {}],
      ['plugin:autostart|enable', {}],
      ['plugin:autostart|disable', {}],
      ['plugin:process|restart', {}],
    ]);
  });

  it('wraps an update offer and installs it with an unobserved progress channel', async () => {
    expect(await updater.check()).toBeNull();
    host.respond('plugin:updater|check', {
      rid: 9,
      currentVersion: '1.0.0',
      version: '1.1.0',
      date: null,
      body: 'notes',
      rawJson: { version: '1.1.0' },
    });
    const update = await updater.check();
    expect([update?.version, update?.currentVersion, update?.rid, update?.date]).toEqual(['1.1.0', '1.0.0', 9, undefined]);
    expect(host.callsOf('plugin:updater|check').map((c) => c.args)).toEqual([{}, {}]);

    host.defer('plugin:updater|download_and_install');
    const installing = update!.downloadAndInstall();
    await host.settle();
    const [call] = host.deferred('plugin:updater|download_and_install');
    expect(call!.args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 9 });
    host.sendToChannel(call!.args.onEvent, 0, { event: 'Started', data: { contentLength: 10 } });
    host.closeChannel(call!.args.onEvent, 1);
    call!.reject('signature mismatch');
    await expect(installing).rejects.toBe('signature mismatch');
  });
});
