// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import { INITIAL_CLIENT_STATE } from './client-state';
import { useClientState } from './use-client-state';

let host: FakeHost | undefined;

afterEach(() => {
  host?.uninstall();
  host = undefined;
  vi.restoreAllMocks();
});

const settle = () => act(() => host!.settle());

describe('useClientState', () => {
  it('never leaves the initial state outside the host', async () => {
    const { result } = renderHook(() => useClientState());
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(result.current).toBe(INITIAL_CLIENT_STATE);
  });

  it('subscribes, then asks for the replay without waiting, and folds the replay after earlier live events', async () => {
    host = installFakeHost();
    host.record({ kind: 'status', status: 'connected', region: 'EUW' });
    host.record({ kind: 'gameflowPhase', phase: 'Lobby' });
    host.defer('lcu_replay');
    const { result } = renderHook(() => useClientState());
    expect(host.calls.map((c) => c.cmd)).toEqual(['plugin:event|listen', 'lcu_replay']);
    expect(host.calls[1]!.args).toEqual({});
    const replay = host.replayBuffer();

    await settle();
    host.emit('lcu-event', { kind: 'gameflowPhase', phase: 'ChampSelect' });
    await settle();
    expect(result.current.view).toBe('draft');

    // The replay answer holds an older phase; it is folded after the live one and stands.
    host.deferred('lcu_replay')[0]!.resolve(replay);
    await settle();
    expect(result.current.connection).toEqual({ status: 'connected', platform: 'euw1' });
    expect(result.current.view).toBe('home');
  });

  it('folds live deliveries with their receive time and ignores invalid ones', async () => {
    host = installFakeHost();
    const { result } = renderHook(() => useClientState());
    await settle();
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    host.pushLcuEvent({ kind: 'gameflowPhase', phase: 'ChampSelect' });
    host.pushLcuEvent({ kind: 'champSelect', snapshot: { localPlayerCellId: 1 } });
    host.pushLcuEvent({
      kind: 'champSelect',
      snapshot: {
        localPlayerCellId: 1,
        isCustomGame: false,
        myTeam: [],
        theirTeam: [],
        bans: { myTeamBans: [], theirTeamBans: [] },
        actions: [],
        timer: { phase: 'PLANNING', adjustedTimeLeftInPhase: 1000, isInfinite: false },
      },
    });
    await settle();
    expect(result.current.snapshotReceivedAt).toBe(1234);
    expect(result.current.draft).toMatchObject({ phase: 'PLANNING', receivedAt: 1234 });
  });

  it('ignores a replay that fails', async () => {
    host = installFakeHost();
    host.fail('lcu_replay', 'boom');
    const { result } = renderHook(() => useClientState());
    await settle();
    host.pushLcuEvent({ kind: 'gameflowPhase', phase: 'Matchmaking' });
    await settle();
    expect(result.current.view).toBe('queue');
  });

  it('on unmount before any answer: drops the late replay and releases once the listen is confirmed', async () => {
    host = installFakeHost();
    host.record({ kind: 'gameflowPhase', phase: 'InProgress' });
    host.defer('plugin:event|listen');
    host.defer('lcu_replay');
    const { result, unmount } = renderHook(() => useClientState());
    unmount();
    await settle();
    expect(host.callsOf('plugin:event|unlisten')).toEqual([]);

    host.deferred('lcu_replay')[0]!.resolve(host.replayBuffer());
    host.deferred('plugin:event|listen')[0]!.resolve(42);
    await settle();
    expect(host.callsOf('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'lcu-event', eventId: 42 }]);
    expect(result.current).toBe(INITIAL_CLIENT_STATE);
  });
});
