// The records exchanged with the product server. Answers are parsed with these schemas before
// use: keys a record does not list are dropped, defaults filled in, and anything else that
// differs (a missing key, a wrong type, a value outside its set or bounds, a list too long)
// rejects the whole answer. The records the interface sends carry their rules here too, for the
// fake server and the tests; the interface does not check them before sending.
import { z } from 'zod';
import { REASON_CODES, TIER_BUCKETS } from '../engine/types';
import { ROLES } from '../engine/roles';
import { PLATFORM_KEYS } from '../host/platform';
import { parseDateText } from '../i18n/dateText';

export { TIER_BUCKETS, type TierBucket } from '../engine/types';
export type { Role } from '../engine/roles';
export type { Locale } from '../i18n/locale';
export type { LocalIdentity } from '../host/commands';

// zod's int() already keeps to the range a JavaScript number holds exactly (±(2^53 - 1)).
const integer = z.number().int();
const integers = z.array(integer);
// A date and time as the views read it (parseDateText), with or without an offset.
const dateText = z.string().refine((text) => parseDateText(text) !== null, { message: 'Invalid date and time' });
const role = z.enum(ROLES);

/** Length in characters (code points), as the server counts them. */
const charCount = (text: string) => [...text].length;

export const API_ERROR_CODES = [
  'UNAUTHENTICATED',
  'FORBIDDEN',
  'NOT_FOUND',
  'VALIDATION_FAILED',
  'RATE_LIMITED',
  'RIOT_RATE_LIMITED',
  'RIOT_UNAVAILABLE',
  'INSUFFICIENT_DATA',
  'UNSUPPORTED_QUEUE',
  'PATCH_NOT_READY',
  'INTERNAL',
] as const;
export type ApiErrorCode = (typeof API_ERROR_CODES)[number];

// ---------------------------------------------------------------------------------------------
// Settings and the signed-in user

export const DEFAULT_TIER = 'emerald_plus';
export const DEFAULT_META_VS_POOL = 0.5;
export const DEFAULT_FLASH_KEY = 'D';

export const flashKeySchema = z.enum(['D', 'F']);
export type FlashKey = z.infer<typeof flashKeySchema>;

export const settingsSchema = z.object({
  tier: z.enum(TIER_BUCKETS).default(DEFAULT_TIER),
  metaVsPool: z.number().min(0).max(1).default(DEFAULT_META_VS_POOL),
  flashKey: flashKeySchema.default(DEFAULT_FLASH_KEY),
  // Carried by the record but never read or sent: the language lives in local storage only.
  locale: z.enum(['es_ES', 'en_US']).optional(),
});
export type Settings = z.infer<typeof settingsSchema>;

/** A settings change: the interface sends one key at a time, and never the language. */
export type SettingsChange = Partial<Pick<Settings, 'tier' | 'metaVsPool' | 'flashKey'>>;
export const settingsChangeSchema = settingsSchema.pick({ tier: true, metaVsPool: true, flashKey: true }).partial();

export const backfillSchema = z.object({
  status: z.enum(['pending', 'running', 'done', 'failed']),
  matchesFetched: integer,
});
export type Backfill = z.infer<typeof backfillSchema>;

export const linkedAccountSchema = z.object({
  puuid: z.string(),
  gameName: z.string(),
  tagLine: z.string(),
  // Any text: the views show a label only for the known platform keys.
  platform: z.string(),
  verifiedBy: z.enum(['rso', 'lcu']),
  isActive: z.boolean(),
  lastSyncedAt: dateText.nullable(),
  backfill: backfillSchema.nullable(),
});
export type LinkedAccount = z.infer<typeof linkedAccountSchema>;

export const meSchema = z.object({
  user: z.object({
    id: z.string(),
    createdAt: dateText,
    publicProfile: z.boolean(),
    settings: settingsSchema,
  }),
  accounts: z.array(linkedAccountSchema),
});
export type Me = z.infer<typeof meSchema>;

// ---------------------------------------------------------------------------------------------
// Linking

export const lcuVerifyRequestSchema = z.object({
  gameName: z.string().refine((s) => charCount(s.trim()) >= 1 && charCount(s.trim()) <= 32),
  tagLine: z.string().refine((s) => charCount(s.trim()) >= 1 && charCount(s.trim()) <= 8),
  platform: z.string().refine((s) => (PLATFORM_KEYS as readonly string[]).includes(s), { message: 'unknown platform' }),
  lcuPuuid: z.string().refine((s) => charCount(s) >= 20 && charCount(s) <= 100),
});
export type LcuVerifyRequest = z.infer<typeof lcuVerifyRequestSchema>;

export const lcuVerifyResponseSchema = z.object({
  token: z.string(),
  expiresAt: dateText,
  me: meSchema,
});
export type LcuVerifyResponse = z.infer<typeof lcuVerifyResponseSchema>;

// ---------------------------------------------------------------------------------------------
// Profile and matches

export const queueRankSchema = z.object({
  queue: z.string(),
  tier: z.string().nullable(),
  division: z.string().nullable(),
  lp: integer.nullable(),
  wins: integer,
  losses: integer,
});
export type QueueRank = z.infer<typeof queueRankSchema>;

export const poolEntrySchema = z.object({
  championId: integer,
  role,
  games: integer,
  wins: integer,
  smoothedWinrate: z.number(),
  comfort: z.number().min(0).max(1),
  masteryLevel: integer.nullable(),
  kda: z.number(),
  csPerMin: z.number(),
  damagePerMin: z.number(),
  visionPerMin: z.number(),
  rank: integer,
});
export type PoolEntry = z.infer<typeof poolEntrySchema>;

export const matchSummarySchema = z.object({
  matchId: z.string(),
  queueId: integer,
  gameStart: dateText,
  durationS: integer,
  championId: integer,
  // As the server names it; not limited to the five roles.
  role: z.string(),
  win: z.boolean(),
  kills: integer,
  deaths: integer,
  assists: integer,
});
export type MatchSummary = z.infer<typeof matchSummarySchema>;

export const profileSchema = z.object({
  account: z.object({
    puuid: z.string(),
    gameName: z.string(),
    tagLine: z.string(),
    platform: z.string(),
    lastSyncedAt: dateText.nullable(),
  }),
  ranks: z.array(queueRankSchema),
  roles: z.object({
    main: role.nullable(),
    secondary: role.nullable(),
    shares: z.record(z.string(), z.number()),
  }),
  pool: z.array(poolEntrySchema),
  recent: z.object({ games: integer, wins: integer }),
  lastMatches: z.array(matchSummarySchema).max(5),
  matchesStored: integer,
  backfill: backfillSchema.nullable(),
});
export type Profile = z.infer<typeof profileSchema>;

export const matchQuerySchema = z.object({
  puuid: z.string().refine((s) => charCount(s) >= 1 && charCount(s) <= 100),
  queue: integer.optional(),
  champion: integer.optional(),
  role: role.optional(),
  cursor: z.string().refine((s) => charCount(s) <= 200).optional(),
  // The server reads an absent limit as 20.
  limit: integer.min(1).max(50).optional(),
});
export type MatchQuery = z.infer<typeof matchQuerySchema>;

export const matchPageSchema = z.object({
  matches: z.array(matchSummarySchema),
  nextCursor: z.string().nullable(),
});
export type MatchPage = z.infer<typeof matchPageSchema>;

// ---------------------------------------------------------------------------------------------
// Loading plan

export const reasonSchema = z.object({
  code: z.enum(REASON_CODES),
  params: z.record(z.string(), z.union([z.number(), z.string()])),
});

export const loadingPlayerSchema = z.object({
  team: z.enum(['ally', 'enemy']),
  championId: integer,
  riotId: z.string().nullable(),
  isSelf: z.boolean(),
  rank: z
    .object({
      tier: z.string(),
      division: z.string().nullable(),
      lp: integer,
      wins: integer,
      losses: integer,
      hotStreak: z.boolean(),
    })
    .nullable(),
  mastery: z
    .object({
      level: integer,
      points: integer,
      lastPlayTime: dateText,
      isMain: z.boolean(),
    })
    .nullable(),
});
export type LoadingPlayer = z.infer<typeof loadingPlayerSchema>;

export const loadingReportSchema = z.object({
  gameId: integer,
  queueId: integer.nullable(),
  players: z.array(loadingPlayerSchema).max(10),
  plan: z.array(reasonSchema).max(5),
  self: z.object({ championId: integer, role: role.nullable() }),
});
export type LoadingReport = z.infer<typeof loadingReportSchema>;

// ---------------------------------------------------------------------------------------------
// Post-game report and feedback

export const METRIC_KEYS = ['kda', 'csPerMin', 'damagePerMin', 'goldPerMin', 'visionPerMin'] as const;
export const MOMENT_KINDS = ['death', 'first_item', 'objective', 'tower'] as const;

export const postgameReportSchema = z.object({
  matchId: z.string(),
  queueId: integer,
  gameStart: dateText,
  durationS: integer,
  championId: integer,
  role,
  win: z.boolean(),
  laneOpponentId: integer.nullable(),
  kills: integer,
  deaths: integer,
  assists: integer,
  metrics: z.array(
    z.object({
      key: z.enum(METRIC_KEYS),
      value: z.number(),
      average: z.number().nullable(),
      percentile: z.number().nullable(),
    }),
  ),
  comparison: z.object({ games: integer, tier: z.string() }),
  build: z.object({
    actual: integers,
    recommended: integers,
    matched: integers,
    followed: z.number(),
    alternatives: z.array(z.object({ itemId: integer, winrate: z.number(), games: integer })),
    runes: z.object({ keystone: integer.nullable(), recommendedKeystone: integer.nullable() }),
  }),
  curves: z.object({
    minutes: integers,
    gold: integers,
    cs: integers,
    opponentGold: integers.nullable(),
    opponentCs: integers.nullable(),
  }),
  moments: z
    .array(
      z.object({
        atS: integer,
        kind: z.enum(MOMENT_KINDS),
        // A number is an item id; a text is shown as it is.
        detail: z.union([z.number(), z.string()]).nullable(),
      }),
    )
    .max(12),
});
export type PostgameReport = z.infer<typeof postgameReportSchema>;

export const feedbackRequestSchema = z.object({
  matchId: z.string().refine((s) => charCount(s) <= 40).optional(),
  championId: integer.optional(),
  helpful: z.boolean(),
  reason: z.string().refine((s) => charCount(s.trim()) <= 500).optional(),
  followedPick: z.boolean().optional(),
  followedRunes: z.boolean().optional(),
  followedBuild: z.number().min(0).max(1).optional(),
});
export type FeedbackRequest = z.infer<typeof feedbackRequestSchema>;

// ---------------------------------------------------------------------------------------------
// Rules over the records

/** The first linked account marked active, if any. */
export function activeAccount(me: Me): LinkedAccount | null {
  return me.accounts.find((account) => account.isActive) ?? null;
}

export function formatRiotId(id: { readonly gameName: string; readonly tagLine: string }): string {
  return `${id.gameName}#${id.tagLine}`;
}
