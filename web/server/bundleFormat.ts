// The statistics bundle file: its schema, its hash, and its decoding into the engine's index.
import { z } from 'zod';
import { buildStatsIndex, ROLES, TIER_BUCKETS, type StatsBundle, type StatsIndex } from '../engine';

const tierBucket = z.enum(TIER_BUCKETS);
const role = z.enum(ROLES);
// z.int() is bounded to the exactly representable integers.
const count = z.int().min(0);

const statistics = {
  games: count,
  smoothed_wr: z.number(),
  ci_low: z.number(),
  ci_high: z.number(),
};

// Plain objects: keys a record does not list are accepted and dropped.
const metaSchema = z.object({
  version: z.int(),
  patch: z.string(),
  publicPatch: z.string(),
  builtAt: z.string(),
  platform: z.string(),
  tier: tierBucket,
  fallbackChain: z.array(tierBucket),
  matchesByBucket: z.record(z.string(), z.number()),
});

const championRoleSchema = z.object({
  tier_bucket: tierBucket,
  champion_id: z.int(),
  team_position: role,
  wins: count,
  picks_share: z.number(),
  ban_share: z.number(),
  ...statistics,
});

const matchupSchema = z.object({
  tier_bucket: tierBucket,
  kind: z.enum(['lane', 'cross', 'synergy']),
  champ_a: z.int(),
  role_a: role,
  champ_b: z.int(),
  role_b: role,
  wins_a: count,
  delta: z.number(),
  // Must be present; null is a value.
  gold_diff_15: z.number().nullable(),
  ...statistics,
});

const setupSchema = z.object({
  tier_bucket: tierBucket,
  champion_id: z.int(),
  team_position: role,
  context_kind: z.enum(['none', 'lane_opponent', 'enemy_bucket']),
  context_value: z.string(),
  setup_kind: z.string(),
  setup_value: z.string(),
  wins: count,
  ...statistics,
});

export const statsBundleSchema = z.object({
  meta: metaSchema,
  championRoles: z.array(championRoleSchema),
  matchups: z.array(matchupSchema),
  setups: z.array(setupSchema),
});

export interface DecodedBundle {
  readonly data: StatsIndex;
  readonly publicPatch: string;
}

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
export async function sha256Hex(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  let hex = '';
  for (const byte of digest) hex += byte.toString(16).padStart(2, '0');
  return hex;
}

/** The gzip stream's content, decompressed as a stream. */
export async function gunzip(bytes: Uint8Array<ArrayBuffer>): Promise<ArrayBuffer> {
  const input = new ReadableStream<Uint8Array<ArrayBuffer>>({
    start(controller) {
      controller.enqueue(bytes);
      controller.close();
    },
  });
  const stream = input.pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).arrayBuffer();
}

/** The validated bundle of a gzipped JSON file; fails on bad gzip, bad UTF-8, bad JSON or a bad format. */
export async function parseBundle(bytes: Uint8Array<ArrayBuffer>): Promise<StatsBundle> {
  const text = new TextDecoder('utf-8', { fatal: true }).decode(await gunzip(bytes));
  return statsBundleSchema.parse(JSON.parse(text));
}

/** Decompresses, validates and indexes one bundle file. */
export async function decodeBundle(bytes: Uint8Array<ArrayBuffer>): Promise<DecodedBundle> {
  const bundle = await parseBundle(bytes);
  return { data: buildStatsIndex(bundle), publicPatch: bundle.meta.publicPatch };
}
