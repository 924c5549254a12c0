import { afterEach, describe, expect, it } from 'vitest';
import { invokeCommand } from '../host/bridge';
import { installFakeHost, type FakeHost } from './fake-host';

let host: FakeHost;
afterEach(() => host.uninstall());

describe('fake host', () => {
  it('keeps the latest event of each kind and empties the replay on a status other than connected', async () => {
    host = installFakeHost();
    host.record({ kind: 'status', status: 'connected', region: 'EUW' });
    host.record({ kind: 'gameflowPhase', phase: 'Lobby' });
    host.pushLcuEvent({ kind: 'status', status: 'connected', region: 'NA' });
    expect(await invokeCommand('lcu_replay')).toEqual([
      { kind: 'gameflowPhase', phase: 'Lobby' },
      { kind: 'status', status: 'connected', region: 'NA' },
    ]);
    host.record({ kind: 'status', status: 'disconnected', region: null });
    expect(await invokeCommand('lcu_replay')).toEqual([{ kind: 'status', status: 'disconnected', region: null }]);
  });

  it('refuses unknown commands with the host text and settles a deferred call once', async () => {
    host = installFakeHost();
    await expect(invokeCommand('no_such')).rejects.toBe('Command no_such not found');
    host.defer('session_load');
    const load = invokeCommand('session_load');
    await host.settle();
    const [call] = host.deferred();
    call!.resolve('first');
    call!.reject('second');
    await expect(load).resolves.toBe('first');
    expect(host.deferred()).toEqual([]);
  });
});
