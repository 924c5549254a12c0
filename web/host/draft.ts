import { isRole, type Role } from './engine-types';
import type { Action, AllyMember, ChampSelectSnapshot } from './events';

export const DRAFT_PHASES = ['PLANNING', 'BAN_PICK', 'FINALIZATION', 'GAME_STARTING', 'UNKNOWN'] as const;
export type DraftPhase = (typeof DRAFT_PHASES)[number];

/** The player's own seat; at most one of `championId` and `hoverChampionId` is set. */
export interface LocalSeat {
  cellId: number;
  assignedPosition: Role | null;
  championId: number | null;
  hoverChampionId: number | null;
}

export interface AllySeat {
  cellId: number;
  /** 1 for the first ally in cell order, then 2, 3 ... */
  allyIndex: number;
  assignedPosition: Role | null;
  championId: number | null;
  hoverChampionId: number | null;
}

export interface EnemySeat {
  cellId: number;
  championId: number | null;
}

export interface Draft {
  queueId: number | null;
  isCustomGame: boolean;
  localPlayer: LocalSeat;
  allies: AllySeat[];
  enemies: EnemySeat[];
  bans: { ally: number[]; enemy: number[] };
  phase: DraftPhase;
  /** Time left in the phase when the snapshot arrived; null for an infinite timer. */
  timerRemainingMs: number | null;
  receivedAt: number;
  pendingActionType: 'ban' | 'pick' | null;
}

export interface PickState {
  championId: number | null;
  hoverChampionId: number | null;
}

type PickMember = Pick<AllyMember, 'cellId' | 'championId' | 'championPickIntent'>;

// The client marks "no champion" with 0 (or, defensively, anything below it).
function championOrNull(id: number): number | null {
  return id > 0 ? id : null;
}

/** The values above 0, each once, in order of first appearance. */
export function uniquePositive(ids: readonly number[]): number[] {
  const seen = new Set<number>();
  const out: number[] = [];
  for (const id of ids) {
    if (id > 0 && !seen.has(id)) {
      seen.add(id);
      out.push(id);
    }
  }
  return out;
}

/** Locked and hovered champion of one member of the player's team. */
export function memberPickState(member: PickMember, actions: readonly Action[]): PickState {
  let pick: Action | undefined;
  for (const action of actions) {
    if (action.type === 'pick' && action.actorCellId === member.cellId) pick = action;
  }
  if (!pick) return { championId: championOrNull(member.championId), hoverChampionId: null };
  if (pick.completed) {
    return {
      championId: championOrNull(pick.championId) ?? championOrNull(member.championId),
      hoverChampionId: null,
    };
  }
  const hover =
    (pick.isInProgress ? championOrNull(pick.championId) : null) ??
    championOrNull(member.championId) ??
    championOrNull(member.championPickIntent);
  return { championId: null, hoverChampionId: hover };
}

function toPosition(text: string): Role | null {
  const lower = text.toLowerCase();
  return isRole(lower) ? lower : null;
}

function toPhase(text: string): DraftPhase {
  return (DRAFT_PHASES as readonly string[]).includes(text) ? (text as DraftPhase) : 'UNKNOWN';
}

function byCell<T extends { cellId: number }>(members: readonly T[]): T[] {
  // Array.prototype.sort is stable, so equal cells keep their order.
  return [...members].sort((a, b) => a.cellId - b.cellId);
}

export function normalizeDraft(
  snapshot: ChampSelectSnapshot,
  context: { queueId: number | null; receivedAt: number },
): Draft {
  const actions = snapshot.actions.flat();
  const team = byCell(snapshot.myTeam);
  const localCell = snapshot.localPlayerCellId;
  const local = team.find((m) => m.cellId === localCell);

  // Completed bans, once there are any, are the truth for both teams; the snapshot's lists
  // only stand in before the first ban is locked.
  const completedBans = actions.filter((a) => a.type === 'ban' && a.completed && a.championId > 0);
  const bans =
    completedBans.length > 0
      ? {
          ally: uniquePositive(completedBans.filter((a) => a.isAllyAction).map((a) => a.championId)),
          enemy: uniquePositive(completedBans.filter((a) => !a.isAllyAction).map((a) => a.championId)),
        }
      : { ally: uniquePositive(snapshot.bans.myTeamBans), enemy: uniquePositive(snapshot.bans.theirTeamBans) };

  const phase = toPhase(snapshot.timer.phase);
  // While the players declare their intent the client already marks the ban actions in progress,
  // yet nobody may act: planning is no one's turn.
  const pending =
    phase === 'PLANNING' ? undefined : actions.find((a) => a.actorCellId === localCell && a.isInProgress && !a.completed);
  const pendingActionType = pending && (pending.type === 'ban' || pending.type === 'pick') ? pending.type : null;

  const localPlayer: LocalSeat = local
    ? { cellId: localCell, assignedPosition: toPosition(local.assignedPosition), ...memberPickState(local, actions) }
    : { cellId: localCell, assignedPosition: null, championId: null, hoverChampionId: null };

  const allies: AllySeat[] = team
    .filter((m) => m.cellId !== localCell)
    .map((m, i) => ({
      cellId: m.cellId,
      allyIndex: i + 1,
      assignedPosition: toPosition(m.assignedPosition),
      ...memberPickState(m, actions),
    }));

  const enemies: EnemySeat[] = byCell(snapshot.theirTeam).map((m) => ({
    cellId: m.cellId,
    championId: championOrNull(m.championId),
  }));

  return {
    queueId: context.queueId,
    isCustomGame: snapshot.isCustomGame,
    localPlayer,
    allies,
    enemies,
    bans,
    phase,
    timerRemainingMs: snapshot.timer.isInfinite ? null : Math.max(0, snapshot.timer.adjustedTimeLeftInPhase),
    receivedAt: context.receivedAt,
    pendingActionType,
  };
}
