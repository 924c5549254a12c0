import { describe, expect, it } from 'vitest';
import type { ClientView, ConnectionState, Draft } from './clientLink';
import {
  chooseScreen, initialScreenMemory, upkeepScreenMemory, type ScreenChoice, type ScreenMemory,
} from './screenChoice';

function draft(championId: number | null, hoverChampionId: number | null = null): Draft {
  return {
    queueId: 420,
    isCustomGame: false,
    localPlayer: { cellId: 1, assignedPosition: 'middle', championId, hoverChampionId },
    allies: [],
    enemies: [],
    bans: { ally: [], enemy: [] },
    phase: 'BAN_PICK',
    timerRemainingMs: 30000,
    receivedAt: 0,
    pendingActionType: null,
  };
}

const searching: ConnectionState = { status: 'searching' };
const euw: ConnectionState = { status: 'connected', platform: 'euw1' };
const pbe: ConnectionState = { status: 'unsupported', reason: 'pbe' };
const auto: ScreenChoice = { kind: 'auto' };
const history: ScreenChoice = { kind: 'history' };
const report: ScreenChoice = { kind: 'postgame', matchId: 'EUW1_1' };
const locked = draft(103);

describe('chooseScreen', () => {
  it.each([
    ['history beats an unsupported client', history, pbe, 'draft', locked, { kind: 'history' }],
    ['a chosen report beats searching', report, searching, 'home', null, { kind: 'postgame', matchId: 'EUW1_1' }],
    ['searching', auto, searching, 'home', null, { kind: 'home', title: 'app.name', body: 'connection.searching' }],
    ['searching beats a draft view', auto, searching, 'draft', locked, { kind: 'home', title: 'app.name', body: 'connection.searching' }],
    ['unsupported keeps its reason', auto, pbe, 'draft', locked, { kind: 'home', title: 'app.name', body: 'connection.unsupported.pbe' }],
    ['draft with a draft', auto, euw, 'draft', locked, { kind: 'draft', draft: locked }],
    ['draft before the first snapshot', auto, euw, 'draft', null, { kind: 'status', title: 'draft.title', body: 'draft.waiting' }],
    ['loading', auto, euw, 'loading', null, { kind: 'game' }],
    ['in game', auto, euw, 'in_game', null, { kind: 'game' }],
    ['after the game', auto, euw, 'post_game', null, { kind: 'postgameAuto' }],
    ['reconnecting', auto, euw, 'reconnecting', null, { kind: 'status', title: 'view.reconnecting.title', body: 'view.reconnecting.body' }],
    ['home', auto, euw, 'home', null, { kind: 'home', title: 'view.home.title', body: 'view.home.body' }],
    ['queue', auto, euw, 'queue', null, { kind: 'home', title: 'view.queue.title', body: 'view.queue.body' }],
  ] as const)('%s', (_name, choice, connection, view, current, expected) => {
    expect(chooseScreen(choice, { connection, view, draft: current })).toEqual(expected);
  });
});

type Step = readonly [view: ClientView, draft: Draft | null, now: number];

function run(steps: readonly Step[], start: ScreenMemory = initialScreenMemory('home', null)): ScreenMemory {
  return steps.reduce((m, [view, d, now]) => upkeepScreenMemory(m, view, d, now), start);
}

describe('screen memory upkeep', () => {
  it.each([
    // Each run sees only the view of its own render: two phase events folded in one
    // batch (draft → loading → in_game) reach it as one change from draft to in_game.
    ['loading always sets the start', [['draft', null, 1], ['loading', null, 2], ['in_game', null, 3]], 2],
    ['draft straight to in_game (one batch) sets it when empty', [['draft', null, 1], ['in_game', null, 5]], 5],
    ['draft straight to in_game keeps an earlier value', [['loading', null, 1], ['home', null, 2], ['draft', null, 3], ['in_game', null, 4]], 1],
    ['a later loading overwrites', [['loading', null, 1], ['home', null, 2], ['loading', null, 7]], 7],
    ['home to in_game (reconnect after restart) sets nothing', [['in_game', null, 4]], null],
    ['queue → home → queue in one batch is no change', [['home', null, 3]], null],
  ] as const)('%s', (_name, steps, gameStartedAt) => {
    expect(run(steps).draftMemory.gameStartedAt).toBe(gameStartedAt);
  });

  it('falls back to auto only when the view changes', () => {
    const inHistory = { ...initialScreenMemory('home', null), choice: history };
    expect(run([['home', null, 1]], inHistory).choice).toEqual(history);
    expect(run([['queue', null, 1]], inHistory).choice).toEqual(auto);
    const reportInLobby = { ...initialScreenMemory('home', null), choice: report };
    expect(run([['home', draft(null), 1]], reportInLobby).choice).toEqual(report);
  });

  it('keeps the last draft with a locked champion, not a hovered one', () => {
    const hovered = draft(null, 7);
    const second = draft(7);
    const m = run([['draft', draft(null), 1], ['draft', locked, 2], ['draft', hovered, 3]]);
    expect(m.draftMemory.lastDraft).toBe(locked);
    expect(run([['draft', second, 4], ['loading', null, 5], ['in_game', null, 6]], m).draftMemory.lastDraft).toBe(second);
    // A locked draft seen outside the draft view is not taken.
    expect(run([['reconnecting', second, 1]]).draftMemory.lastDraft).toBeNull();
  });
});
