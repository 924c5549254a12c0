import { z } from 'zod';

// Whole numbers in the range a JavaScript number holds exactly; zod's int() already stops at 2^53 - 1.
const integer = z.number().int();
const integerList = z.array(integer);

export const lcuStatusSchema = z.enum(['searching', 'connected', 'disconnected']);
export type LcuStatus = z.infer<typeof lcuStatusSchema>;

export const allyMemberSchema = z.object({
  cellId: integer,
  assignedPosition: z.string(),
  championId: integer,
  championPickIntent: integer,
});
export type AllyMember = z.infer<typeof allyMemberSchema>;

export const enemyMemberSchema = z.object({
  cellId: integer,
  championId: integer,
});
export type EnemyMember = z.infer<typeof enemyMemberSchema>;

export const bansSchema = z.object({
  myTeamBans: integerList,
  theirTeamBans: integerList,
});
export type Bans = z.infer<typeof bansSchema>;

export const actionSchema = z.object({
  actorCellId: integer,
  championId: integer,
  type: z.string(),
  completed: z.boolean(),
  isInProgress: z.boolean(),
  isAllyAction: z.boolean(),
});
export type Action = z.infer<typeof actionSchema>;

export const timerSchema = z.object({
  phase: z.string(),
  // Milliseconds may carry a fraction; any finite number is accepted.
  adjustedTimeLeftInPhase: z.number(),
  isInfinite: z.boolean(),
});
export type Timer = z.infer<typeof timerSchema>;

export const champSelectSnapshotSchema = z.object({
  localPlayerCellId: integer,
  isCustomGame: z.boolean(),
  myTeam: z.array(allyMemberSchema),
  theirTeam: z.array(enemyMemberSchema),
  bans: bansSchema,
  actions: z.array(z.array(actionSchema)),
  timer: timerSchema,
});
export type ChampSelectSnapshot = z.infer<typeof champSelectSnapshotSchema>;

export const lcuEventSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('status'), status: lcuStatusSchema, region: z.string().nullable() }),
  z.object({ kind: z.literal('gameflowPhase'), phase: z.string() }),
  z.object({ kind: z.literal('gameflowSession'), queueId: integer.nullable(), isCustomGame: z.boolean() }),
  z.object({ kind: z.literal('champSelect'), snapshot: champSelectSnapshotSchema.nullable() }),
  z.object({ kind: z.literal('pickableChampions'), ids: integerList }),
]);
export type LcuEvent = z.infer<typeof lcuEventSchema>;

/** The accepted event with unknown keys dropped, or null when the payload does not match. */
export function parseLcuEvent(payload: unknown): LcuEvent | null {
  const result = lcuEventSchema.safeParse(payload);
  return result.success ? result.data : null;
}
