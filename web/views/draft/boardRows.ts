import type { Translator } from '../../i18n/translator';
import type { Draft } from '../clientLink';
import type { Role } from '../../engine';

/** One player line of a team list. */
export interface BoardRow {
  readonly key: number;
  readonly label: string;
  readonly position: Role | null;
  readonly championId: number | null;
  readonly hoverChampionId: number | null;
  readonly isYou: boolean;
}

/** The local player first, then the allies in the draft's order. */
export function allyRows(draft: Draft, t: Translator): BoardRow[] {
  const you = draft.localPlayer;
  return [
    {
      key: you.cellId,
      label: t('draft.you'),
      position: you.assignedPosition,
      championId: you.championId,
      hoverChampionId: you.hoverChampionId,
      isYou: true,
    },
    ...draft.allies.map((ally) => ({
      key: ally.cellId,
      label: t('draft.ally', { n: ally.allyIndex }),
      position: ally.assignedPosition,
      championId: ally.championId,
      hoverChampionId: ally.hoverChampionId,
      isYou: false,
    })),
  ];
}

/** Enemies are numbered by their place in the list; the client shows neither role nor hover. */
export function enemyRows(draft: Draft, t: Translator): BoardRow[] {
  return draft.enemies.map((enemy, i) => ({
    key: enemy.cellId,
    label: t('draft.enemy', { n: i + 1 }),
    position: null,
    championId: enemy.championId,
    hoverChampionId: null,
    isYou: false,
  }));
}

/** The locked champions of a team; a hover never counts toward its composition. */
export function lockedChampions(rows: readonly BoardRow[]): number[] {
  return rows.flatMap((row) => (row.championId === null ? [] : [row.championId]));
}
