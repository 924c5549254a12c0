// Champion-select states for the draft board's component tests, written the way the normaliser
// produces them, with every field at a quiet default unless a test names it.
import type { Draft } from '../host/draft';

type LocalSeat = Draft['localPlayer'];

export interface BoardDraftOptions extends Partial<Omit<Draft, 'localPlayer'>> {
  localPlayer?: Partial<LocalSeat>;
}

export function boardDraft(options: BoardDraftOptions = {}): Draft {
  const { localPlayer, ...rest } = options;
  return {
    queueId: 420,
    isCustomGame: false,
    localPlayer: { cellId: 2, assignedPosition: 'middle', championId: null, hoverChampionId: null, ...localPlayer },
    allies: [
      { cellId: 0, allyIndex: 1, assignedPosition: 'top', championId: null, hoverChampionId: null },
      { cellId: 1, allyIndex: 2, assignedPosition: 'jungle', championId: null, hoverChampionId: null },
      { cellId: 3, allyIndex: 3, assignedPosition: 'bottom', championId: null, hoverChampionId: null },
      { cellId: 4, allyIndex: 4, assignedPosition: 'utility', championId: null, hoverChampionId: null },
    ],
    enemies: [5, 6, 7, 8, 9].map((cellId) => ({ cellId, championId: null })),
    bans: { ally: [], enemy: [] },
    phase: 'BAN_PICK',
    timerRemainingMs: 30_000,
    receivedAt: Date.now(),
    pendingActionType: null,
    ...rest,
  };
}
