import { describe, expect, it } from 'vitest';
import { INITIAL_CLIENT_STATE, phaseToView, reduceLcuEvent, type ClientState } from './client-state';
import { parseLcuEvent, type ChampSelectSnapshot } from './events';
import { regionToPlatform } from './platform';

const snap: ChampSelectSnapshot = {
  localPlayerCellId: 0,
  isCustomGame: false,
  myTeam: [{ cellId: 0, assignedPosition: 'middle', championId: 0, championPickIntent: 0 }],
  theirTeam: [{ cellId: 5, championId: 86 }],
  bans: { myTeamBans: [], theirTeamBans: [] },
  actions: [[{ actorCellId: 0, championId: 103, type: 'pick', completed: true, isInProgress: false, isAllyAction: true }]],
  timer: { phase: 'BAN_PICK', adjustedTimeLeftInPhase: 30000, isInfinite: false },
};

const status = (s: string, region: string | null = null) => ({ kind: 'status', status: s, region });
const phase = (p: string) => ({ kind: 'gameflowPhase', phase: p });
const session = (queueId: number | null, isCustomGame = false) => ({ kind: 'gameflowSession', queueId, isCustomGame });
const champSelect = (snapshot: unknown) => ({ kind: 'champSelect', snapshot });
const pickable = (ids: number[]) => ({ kind: 'pickableChampions', ids });

/** Folds events in order; event i is received at time 1000 * (i + 1). */
function fold(events: unknown[], from: ClientState = INITIAL_CLIENT_STATE): ClientState {
  return events.reduce<ClientState>((s, event, i) => reduceLcuEvent(s, { event, now: 1000 * (i + 1) }), from);
}

describe('event schema', () => {
  const withSnap = (change: (s: Record<string, unknown>) => void) => {
    const s = structuredClone(snap) as unknown as Record<string, unknown>;
    change(s);
    return champSelect(s);
  };

  it.each([
    ['status connected with a region', status('connected', 'EUW')],
    ['status searching with null region', status('searching')],
    ['any phase text', phase('SomethingNew')],
    ['session with null queue', session(null, true)],
    ['champ select with null snapshot', champSelect(null)],
    ['full snapshot', champSelect(snap)],
    ['fractional time left', withSnap((s) => ((s.timer as Record<string, unknown>).adjustedTimeLeftInPhase = 12.5))],
    ['empty pickable list', pickable([])],
    ['largest safe integer', pickable([2 ** 53 - 1, -(2 ** 53 - 1)])],
  ])('accepts %s', (_, event) => {
    expect(parseLcuEvent(event)).not.toBeNull();
  });

  it.each([
    ['an unknown kind', { kind: 'lobby', phase: 'x' }],
    ['no kind', { phase: 'Lobby' }],
    ['not a record', 'status'],
    ['null', null],
    ['an unknown status', status('reconnecting')],
    ['a missing region key', { kind: 'status', status: 'searching' }],
    ['a numeric phase', { kind: 'gameflowPhase', phase: 3 }],
    ['a fractional queue id', session(420.5)],
    ['a missing custom flag', { kind: 'gameflowSession', queueId: 420 }],
    ['a missing snapshot key', { kind: 'champSelect' }],
    ['a fractional member champion', withSnap((s) => ((s.myTeam as Record<string, unknown>[])[0]!.championId = 12.5))],
    ['a snapshot without actions', withSnap((s) => delete s.actions)],
    ['a null action type deep in a turn', withSnap((s) => ((s.actions as Record<string, unknown>[][])[0]![0]!.type = null))],
    ['an infinite time left', withSnap((s) => ((s.timer as Record<string, unknown>).adjustedTimeLeftInPhase = Infinity))],
    ['a string in the ban list', withSnap((s) => ((s.bans as Record<string, unknown>).myTeamBans = ['1']))],
    ['an integer beyond 2^53 - 1', pickable([2 ** 53])],
    ['pickable ids as a record', { kind: 'pickableChampions', ids: { 0: 1 } }],
  ])('rejects %s', (_, event) => {
    expect(parseLcuEvent(event)).toBeNull();
    const state = fold([status('connected', 'EUW'), phase('ChampSelect')]);
    expect(reduceLcuEvent(state, { event, now: 5 })).toBe(state);
  });

  it('drops keys it does not know', () => {
    expect(parseLcuEvent({ kind: 'gameflowPhase', phase: 'Lobby', extra: 1 })).toEqual({ kind: 'gameflowPhase', phase: 'Lobby' });
    const withExtra = { ...snap, chatDetails: {}, myTeam: [{ ...snap.myTeam[0], summonerId: 5 }] };
    const parsed = parseLcuEvent(champSelect(withExtra));
    expect(parsed).toEqual(champSelect(snap));
  });
});

describe('regionToPlatform', () => {
  it.each([
    ['EUW', { supported: true, platform: 'euw1' }],
    ['  euw ', { supported: true, platform: 'euw1' }],
    ['SG', { supported: true, platform: 'sg2' }],
    ['lan', { supported: true, platform: 'la1' }],
    ['ME', { supported: true, platform: 'me1' }],
    ['pbe', { supported: false, reason: 'pbe' }],
    ['GaReNa', { supported: false, reason: 'unsupported' }],
    ['tencent', { supported: false, reason: 'unsupported' }],
    ['CN', { supported: false, reason: 'unsupported' }],
    [null, { supported: false, reason: 'unknown' }],
    ['', { supported: false, reason: 'unknown' }],
    ['   ', { supported: false, reason: 'unknown' }],
    ['XX', { supported: false, reason: 'unknown' }],
    ['euw1', { supported: false, reason: 'unknown' }],
  ])('%j', (region, expected) => {
    expect(regionToPlatform(region)).toEqual(expected);
  });
});

describe('phaseToView', () => {
  it('maps the phases exactly and everything else to home', () => {
    const phases = ['None', 'Lobby', 'Matchmaking', 'ReadyCheck', 'CheckedIntoTournament', 'ChampSelect', 'GameStart', 'InProgress', 'Reconnect', 'WaitingForStats', 'PreEndOfGame', 'EndOfGame', 'champselect', 'toString', ''];
    expect(phases.map(phaseToView)).toEqual(['home', 'home', 'queue', 'queue', 'queue', 'draft', 'loading', 'in_game', 'reconnecting', 'post_game', 'post_game', 'post_game', 'home', 'home', 'home']);
  });
});

describe('reduceLcuEvent', () => {
  it('follows a typical session from search to the end of the game', () => {
    const connected = fold([status('searching'), status('connected', 'euw')]);
    expect(connected).toEqual({ ...INITIAL_CLIENT_STATE, connection: { status: 'connected', platform: 'euw1' } });

    const inDraft = fold([phase('ChampSelect'), session(420), pickable([1, 103, 1]), champSelect(snap)], connected);
    expect(inDraft.view).toBe('draft');
    expect(inDraft.pickableChampionIds).toEqual([1, 103, 1]);
    expect(inDraft.snapshotReceivedAt).toBe(4000);
    expect(inDraft.draft).toMatchObject({ queueId: 420, receivedAt: 4000, localPlayer: { championId: 103, assignedPosition: 'middle' } });

    const loading = fold([phase('GameStart')], inDraft);
    expect(loading).toMatchObject({ view: 'loading', gameflowPhase: 'GameStart', snapshot: null, draft: null, pickableChampionIds: null, queueId: 420 });
    expect(fold([phase('InProgress'), phase('EndOfGame')], loading).view).toBe('post_game');
  });

  it('resets everything on a status other than connected', () => {
    const inDraft = fold([status('connected', 'EUW'), session(420, true), phase('ChampSelect'), champSelect(snap), pickable([1])]);
    for (const s of ['disconnected', 'searching']) {
      expect(reduceLcuEvent(inDraft, { event: status(s), now: 9 })).toEqual(INITIAL_CLIENT_STATE);
    }
  });

  it('changes only the connection on a connected status, also an unsupported one', () => {
    const inDraft = fold([phase('ChampSelect'), champSelect(snap)]);
    const pbe = reduceLcuEvent(inDraft, { event: status('connected', 'pbe'), now: 99 });
    expect(pbe).toEqual({ ...inDraft, connection: { status: 'unsupported', reason: 'pbe' } });
    expect(pbe.draft).toBe(inDraft.draft);
  });

  it('stores a snapshot outside the draft view and builds the draft once the phase arrives', () => {
    const home = fold([champSelect(snap)]);
    expect([home.view, home.snapshot !== null, home.draft]).toEqual(['home', true, null]);
    const draft = fold([phase('ChampSelect')], home);
    expect(draft.draft).toMatchObject({ receivedAt: 1000 });
  });

  it.each([
    ['Reconnect', 'reconnecting', true],
    ['GameStart', 'loading', false],
    ['Whatever', 'home', false],
  ])('phase %s after champion select: view %s, champ-select data kept: %s', (p, view, kept) => {
    const s = fold([phase('ChampSelect'), champSelect(snap), pickable([5])]);
    const after = reduceLcuEvent(s, { event: phase(p), now: 10_000 });
    expect(after.view).toBe(view);
    expect(after.draft).toBeNull();
    expect([after.snapshot !== null, after.pickableChampionIds !== null]).toEqual([kept, kept]);
  });

  it('rebuilds the draft on a session change with the new queue and the old receive time', () => {
    const s = fold([phase('ChampSelect'), session(420), champSelect(snap)]);
    const after = reduceLcuEvent(s, { event: session(440), now: 99_000 });
    expect(after.draft).toMatchObject({ queueId: 440, receivedAt: 3000 });
    expect(after.snapshotReceivedAt).toBe(3000);
  });

  it('leaves the draft null for a null snapshot and keeps no empty pickable list', () => {
    const s = fold([phase('ChampSelect'), champSelect(snap), pickable([7]), champSelect(null), pickable([])]);
    expect([s.snapshot, s.draft, s.pickableChampionIds, s.snapshotReceivedAt]).toEqual([null, null, null, 4000]);
  });

  it('gives the same result for a repeated event except the later receive time', () => {
    const once = fold([phase('ChampSelect'), champSelect(snap)]);
    const twice = reduceLcuEvent(once, { event: champSelect(snap), now: 7000 });
    expect(twice).toEqual({ ...once, snapshotReceivedAt: 7000, draft: { ...once.draft, receivedAt: 7000 } });
    expect(reduceLcuEvent(twice, { event: phase('ChampSelect'), now: 8000 })).toEqual(twice);
  });
});
