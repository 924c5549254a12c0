import type { Role } from './types';

/** The setup's question: which champion, in which role, against whom. */
export interface SetupInput {
  championId: number;
  role: Role;
  laneOpponentId: number | null;
  enemyChampionIds: number[];
}
