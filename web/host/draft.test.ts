import { describe, expect, it } from 'vitest';
import { memberPickState, normalizeDraft, uniquePositive } from './draft';
import type { EngineDraft } from './engine-types';
import type { Action, AllyMember, ChampSelectSnapshot } from './events';

const act = (a: Partial<Action> & Pick<Action, 'actorCellId' | 'type'>): Action => ({
  championId: 0,
  completed: false,
  isInProgress: false,
  isAllyAction: true,
  ...a,
});

const member = (cellId: number, extra: Partial<AllyMember> = {}): AllyMember => ({
  cellId,
  assignedPosition: '',
  championId: 0,
  championPickIntent: 0,
  ...extra,
});

function snapshot(extra: Partial<ChampSelectSnapshot> = {}): ChampSelectSnapshot {
  return {
    localPlayerCellId: 2,
    isCustomGame: false,
    myTeam: [member(2)],
    theirTeam: [],
    bans: { myTeamBans: [], theirTeamBans: [] },
    actions: [],
    timer: { phase: 'BAN_PICK', adjustedTimeLeftInPhase: 30000, isInfinite: false },
    ...extra,
  };
}

const ctx = { queueId: 420, receivedAt: 1_700_000_000_000 };

describe('memberPickState', () => {
  const m = (championId: number, championPickIntent = 0) => ({ cellId: 1, championId, championPickIntent });
  const pick = (championId: number, completed: boolean, isInProgress: boolean) =>
    act({ actorCellId: 1, type: 'pick', championId, completed, isInProgress });

  it.each([
    ['no pick action: the member record', m(103), [], { championId: 103, hoverChampionId: null }],
    ['no pick action, no champion', m(0, 55), [], { championId: null, hoverChampionId: null }],
    ['completed pick: its champion', m(7), [pick(103, true, false)], { championId: 103, hoverChampionId: null }],
    ['completed pick with 0: the member champion', m(7), [pick(0, true, false)], { championId: 7, hoverChampionId: null }],
    ['completed pick, nothing anywhere', m(0, 9), [pick(0, true, false)], { championId: null, hoverChampionId: null }],
    ['in progress: the action champion is the hover', m(7, 9), [pick(103, false, true)], { championId: null, hoverChampionId: 103 }],
    ['in progress with 0: the member champion', m(7, 9), [pick(0, false, true)], { championId: null, hoverChampionId: 7 }],
    ['not in progress: action champion skipped', m(0, 9), [pick(103, false, false)], { championId: null, hoverChampionId: 9 }],
    ['not in progress, nothing', m(-1, 0), [pick(0, false, false)], { championId: null, hoverChampionId: null }],
    [
      'the last pick action of the member counts',
      m(0),
      [pick(11, true, false), act({ actorCellId: 2, type: 'pick', championId: 99, completed: true }), pick(12, false, true)],
      { championId: null, hoverChampionId: 12 },
    ],
    ['ban actions are not picks', m(5), [act({ actorCellId: 1, type: 'ban', championId: 22, completed: true })], { championId: 5, hoverChampionId: null }],
  ])('%s', (_, mem, actions, expected) => {
    expect(memberPickState(mem, actions)).toEqual(expected);
  });
});

describe('uniquePositive', () => {
  it('keeps positive values once, in order of first appearance', () => {
    expect(uniquePositive([0, 157, -3, 157, 12, 0, 12, 1])).toEqual([157, 12, 1]);
  });
});

describe('normalizeDraft', () => {
  it('builds the seats: local cell out of a sorted team, allies numbered, enemies sorted', () => {
    const draft = normalizeDraft(
      snapshot({
        myTeam: [
          member(3, { assignedPosition: 'UTILITY', championId: 40 }),
          member(1, { assignedPosition: 'support' }),
          member(2, { assignedPosition: 'middle', championPickIntent: 103 }),
        ],
        theirTeam: [
          { cellId: 7, championId: 0 },
          { cellId: 5, championId: 86 },
        ],
        timer: { phase: 'Planning', adjustedTimeLeftInPhase: -5, isInfinite: false },
        isCustomGame: true,
      }),
      ctx,
    );
    expect(draft).toEqual({
      queueId: 420,
      isCustomGame: true,
      localPlayer: { cellId: 2, assignedPosition: 'middle', championId: null, hoverChampionId: null },
      allies: [
        { cellId: 1, allyIndex: 1, assignedPosition: null, championId: null, hoverChampionId: null },
        { cellId: 3, allyIndex: 2, assignedPosition: 'utility', championId: 40, hoverChampionId: null },
      ],
      enemies: [
        { cellId: 5, championId: 86 },
        { cellId: 7, championId: null },
      ],
      bans: { ally: [], enemy: [] },
      phase: 'UNKNOWN',
      timerRemainingMs: 0,
      receivedAt: ctx.receivedAt,
      pendingActionType: null,
    });
    // The engine reads the same record; this line stops compiling if the two drift apart.
    const forEngine: EngineDraft = draft;
    expect(forEngine.localPlayer.assignedPosition).toBe('middle');
    expect(Object.keys(draft)).toEqual([
      'queueId', 'isCustomGame', 'localPlayer', 'allies', 'enemies', 'bans', 'phase', 'timerRemainingMs', 'receivedAt', 'pendingActionType',
    ]);
  });

  it('takes the first member of a duplicated local cell and makes everyone an ally when the cell is missing', () => {
    const dup = normalizeDraft(
      snapshot({ myTeam: [member(2, { championId: 1 }), member(1), member(2, { championId: 99 })] }),
      ctx,
    );
    expect(dup.localPlayer.championId).toBe(1);
    expect(dup.allies.map((a) => a.cellId)).toEqual([1]);

    const missing = normalizeDraft(snapshot({ localPlayerCellId: 9, myTeam: [member(4, { assignedPosition: 'top', championId: 3 }), member(1)] }), ctx);
    expect(missing.localPlayer).toEqual({ cellId: 9, assignedPosition: null, championId: null, hoverChampionId: null });
    expect(missing.allies.map((a) => [a.cellId, a.allyIndex])).toEqual([[1, 1], [4, 2]]);
  });

  it.each([
    [
      'completed bans win over the lists, even for a team without one',
      [[act({ actorCellId: 7, type: 'ban', championId: 55, completed: true, isAllyAction: false })]],
      { myTeamBans: [1, 2], theirTeamBans: [3] },
      { ally: [], enemy: [55] },
    ],
    [
      'without completed bans the lists are used, repeats and zeros dropped',
      [[act({ actorCellId: 2, type: 'ban', championId: 12, isInProgress: true })]],
      { myTeamBans: [0, 157, 157], theirTeamBans: [] },
      { ally: [157], enemy: [] },
    ],
    [
      'a completed ban of 0 is no ban',
      [[act({ actorCellId: 2, type: 'ban', championId: 0, completed: true })]],
      { myTeamBans: [8], theirTeamBans: [9] },
      { ally: [8], enemy: [9] },
    ],
    [
      'completed bans over several turns, repeats once',
      [
        [act({ actorCellId: 2, type: 'ban', championId: 4, completed: true }), act({ actorCellId: 7, type: 'ban', championId: 5, completed: true, isAllyAction: false })],
        [act({ actorCellId: 3, type: 'ban', championId: 4, completed: true }), act({ actorCellId: 3, type: 'ban', championId: 6, completed: true })],
      ],
      { myTeamBans: [], theirTeamBans: [] },
      { ally: [4, 6], enemy: [5] },
    ],
  ])('bans: %s', (_, actions, bans, expected) => {
    expect(normalizeDraft(snapshot({ actions, bans }), ctx).bans).toEqual(expected);
  });

  it.each([
    ['a ban in progress', [[act({ actorCellId: 2, type: 'ban', isInProgress: true })]], 'ban'],
    [
      'the first of two in turn order',
      [[act({ actorCellId: 2, type: 'pick', isInProgress: true })], [act({ actorCellId: 2, type: 'ban', isInProgress: true })]],
      'pick',
    ],
    ['a completed one is not pending', [[act({ actorCellId: 2, type: 'pick', isInProgress: true, completed: true })]], null],
    ['another kind of action', [[act({ actorCellId: 2, type: 'ten_bans_reveal', isInProgress: true })]], null],
    ['an ally in progress', [[act({ actorCellId: 3, type: 'pick', isInProgress: true })]], null],
  ])('pending action: %s', (_, actions, expected) => {
    expect(normalizeDraft(snapshot({ actions }), ctx).pendingActionType).toBe(expected);
  });

  it('gives no turn while intent is declared, though the client marks the ban in progress', () => {
    const actions = [[act({ actorCellId: 2, type: 'ban', isInProgress: true })]];
    const timer = { phase: 'PLANNING', adjustedTimeLeftInPhase: 25000, isInfinite: false };
    const draft = normalizeDraft(snapshot({ actions, timer }), ctx);
    expect([draft.phase, draft.pendingActionType]).toEqual(['PLANNING', null]);
  });

  it('shows the local pick in progress as a hover, and as the lock once completed', () => {
    const inProgress = [[act({ actorCellId: 2, type: 'pick', championId: 103, isInProgress: true })]];
    const done = [[act({ actorCellId: 2, type: 'pick', championId: 103, completed: true })]];
    expect(normalizeDraft(snapshot({ actions: inProgress }), ctx).localPlayer).toMatchObject({ championId: null, hoverChampionId: 103 });
    expect(normalizeDraft(snapshot({ actions: done }), ctx).localPlayer).toMatchObject({ championId: 103, hoverChampionId: null });
  });

  it.each([
    [{ phase: 'FINALIZATION', adjustedTimeLeftInPhase: 12.5, isInfinite: false }, 'FINALIZATION', 12.5],
    [{ phase: 'GAME_STARTING', adjustedTimeLeftInPhase: 9000, isInfinite: true }, 'GAME_STARTING', null],
    [{ phase: 'ban_pick', adjustedTimeLeftInPhase: -1, isInfinite: false }, 'UNKNOWN', 0],
    [{ phase: '', adjustedTimeLeftInPhase: 0, isInfinite: false }, 'UNKNOWN', 0],
  ])('timer %o gives phase %s and %s ms', (timer, phase, remaining) => {
    const draft = normalizeDraft(snapshot({ timer }), ctx);
    expect([draft.phase, draft.timerRemainingMs]).toEqual([phase, remaining]);
  });
});
