// A few "lcu-event" payloads of a typical session, for component and browser tests.

export const statusEvent = (status: 'searching' | 'connected' | 'disconnected', region: string | null = null) => ({
  kind: 'status',
  status,
  region,
});
export const phaseEvent = (phase: string) => ({ kind: 'gameflowPhase', phase });
export const sessionEvent = (queueId: number | null, isCustomGame = false) => ({ kind: 'gameflowSession', queueId, isCustomGame });
export const champSelectEvent = (snapshot: unknown) => ({ kind: 'champSelect', snapshot });

/** Ranked champion select: the player (cell 2, mid) hovers 103 while the enemies ban. */
export function champSelectSnapshot(options: { locked?: boolean } = {}) {
  const pick = options.locked
    ? { actorCellId: 2, championId: 103, type: 'pick', completed: true, isInProgress: false, isAllyAction: true }
    : { actorCellId: 2, championId: 103, type: 'pick', completed: false, isInProgress: true, isAllyAction: true };
  return {
    localPlayerCellId: 2,
    isCustomGame: false,
    myTeam: [
      { cellId: 0, assignedPosition: 'top', championId: 86, championPickIntent: 0 },
      { cellId: 1, assignedPosition: 'jungle', championId: 0, championPickIntent: 64 },
      { cellId: 2, assignedPosition: 'middle', championId: 0, championPickIntent: 0 },
      { cellId: 3, assignedPosition: 'bottom', championId: 0, championPickIntent: 0 },
      { cellId: 4, assignedPosition: 'utility', championId: 0, championPickIntent: 0 },
    ],
    theirTeam: [
      { cellId: 5, championId: 0 },
      { cellId: 6, championId: 0 },
      { cellId: 7, championId: 0 },
      { cellId: 8, championId: 0 },
      { cellId: 9, championId: 0 },
    ],
    bans: { myTeamBans: [157], theirTeamBans: [238] },
    actions: [
      [{ actorCellId: 0, championId: 86, type: 'pick', completed: true, isInProgress: false, isAllyAction: true }],
      [pick],
    ],
    timer: { phase: 'BAN_PICK', adjustedTimeLeftInPhase: 27400, isInfinite: false },
  };
}
