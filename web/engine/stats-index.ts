// The engine's only view of a statistics bundle: rows filed per tier bucket for keyed lookup,
// answered from the first bucket of the fallback chain that has enough games.

import { ROLES, type Role } from './roles';
import type {
  ChampionRoleRow,
  Confidence,
  MatchupKind,
  MatchupRow,
  PairStats,
  PickResult,
  RoleStats,
  RowWithGames,
  SetupRow,
  SetupRows,
  StatsBase,
  StatsBundle,
  StatsIndex,
  TierBucket,
  TierTable,
} from './types';

/** Below this many games a row is `insufficient`, and the bucket choice looks further. */
export const MIN_GAMES = 50;
/** Below this many games a row is `low`. */
export const MEDIUM_MIN_GAMES = 200;
/** From this many games, with a narrow interval, a row is `high`. */
export const HIGH_MIN_GAMES = 1000;
/** Widest win-rate interval that still counts as `high`. */
export const HIGH_MAX_CI_WIDTH = 0.04;
/** Added to every raw role share so that no role is ever impossible. */
export const ROLE_SHARE_SMOOTHING = 0.01;

const ROLE_INDEX: Readonly<Record<Role, number>> = { top: 0, jungle: 1, middle: 2, bottom: 3, utility: 4 };
const KIND_INDEX: Readonly<Record<MatchupKind, number>> = { lane: 0, cross: 1, synergy: 2 };
// Ids below this fold into one exact number key; anything else falls back to a text key.
const ID_SPAN = 1 << 20;

function packable(id: number): boolean {
  return Number.isInteger(id) && id >= 0 && id < ID_SPAN;
}

/** Key of a (champion, role) entry in a `TierTable`. */
export function roleKey(championId: number, role: Role): number | string {
  return packable(championId) ? championId * 5 + ROLE_INDEX[role] : `${championId}:${role}`;
}

/** Key of a (kind, champion A, role A, champion B, role B) entry in a `TierTable`. */
export function pairKey(kind: MatchupKind, a: number, roleA: Role, b: number, roleB: Role): number | string {
  if (packable(a) && packable(b)) {
    // (kind*5 + roleA) * 2^20 + a, then * 5 + roleB, then * 2^20 + b: below 2^53 for every input.
    return (((KIND_INDEX[kind] * 5 + ROLE_INDEX[roleA]) * ID_SPAN + a) * 5 + ROLE_INDEX[roleB]) * ID_SPAN + b;
  }
  return `${kind}:${a}:${roleA}:${b}:${roleB}`;
}

export function confidenceFor(games: number, ciWidth: number): Confidence {
  if (games < MIN_GAMES) return 'insufficient';
  if (games < MEDIUM_MIN_GAMES) return 'low';
  if (games >= HIGH_MIN_GAMES && ciWidth <= HIGH_MAX_CI_WIDTH) return 'high';
  return 'medium';
}

export function toStatsBase(row: RowWithGames, tier: TierBucket): StatsBase {
  return {
    games: row.games,
    winrate: row.smoothed_wr,
    ciLow: row.ci_low,
    ciHigh: row.ci_high,
    confidence: confidenceFor(row.games, row.ci_high - row.ci_low),
    tierUsed: tier,
  };
}

function toPairStats(row: MatchupRow, tier: TierBucket): PairStats {
  const base = toStatsBase(row, tier);
  return {
    games: base.games,
    winrate: base.winrate,
    ciLow: base.ciLow,
    ciHigh: base.ciHigh,
    confidence: base.confidence,
    tierUsed: base.tierUsed,
    delta: row.delta,
  };
}

interface MutableTable {
  matches: number;
  championRoles: Map<number | string, ChampionRoleRow>;
  pairs: Map<number | string, MatchupRow>;
  laneByChampion: Map<number | string, MatchupRow[]>;
  setups: Map<number | string, SetupRow[]>;
}

const EMPTY_LIST: readonly never[] = Object.freeze([]);

class BundleIndex implements StatsIndex {
  readonly patch: string;
  readonly version: number;
  readonly tierRequested: TierBucket;
  readonly chain: readonly TierBucket[];
  readonly tiers: ReadonlyMap<TierBucket, TierTable>;
  /** The chain's buckets with their tables, in chain order. */
  private readonly walk: ReadonlyArray<readonly [TierBucket, TierTable]>;
  private readonly lastTable: TierTable | undefined;
  private readonly candidatesByRole = new Map<Role, number[]>();

  constructor(bundle: StatsBundle) {
    const meta = bundle.meta;
    this.patch = meta.patch;
    this.version = meta.version;
    this.tierRequested = meta.tier;
    this.chain = [...meta.fallbackChain];

    const tables = new Map<TierBucket, MutableTable>();
    for (const bucket of this.chain) {
      if (tables.has(bucket)) continue;
      const matches = Object.prototype.hasOwnProperty.call(meta.matchesByBucket, bucket)
        ? (meta.matchesByBucket[bucket] ?? 0)
        : 0;
      tables.set(bucket, {
        matches,
        championRoles: new Map(),
        pairs: new Map(),
        laneByChampion: new Map(),
        setups: new Map(),
      });
    }

    for (const row of bundle.championRoles) {
      const table = tables.get(row.tier_bucket);
      if (table) table.championRoles.set(roleKey(row.champion_id, row.team_position), row);
    }
    for (const row of bundle.matchups) {
      const table = tables.get(row.tier_bucket);
      if (!table) continue;
      table.pairs.set(pairKey(row.kind, row.champ_a, row.role_a, row.champ_b, row.role_b), row);
      if (row.kind === 'lane') {
        const key = roleKey(row.champ_a, row.role_a);
        const list = table.laneByChampion.get(key);
        if (list) list.push(row);
        else table.laneByChampion.set(key, [row]);
      }
    }
    for (const row of bundle.setups) {
      const table = tables.get(row.tier_bucket);
      if (!table) continue;
      const key = roleKey(row.champion_id, row.team_position);
      const list = table.setups.get(key);
      if (list) list.push(row);
      else table.setups.set(key, [row]);
    }

    this.tiers = tables;
    this.walk = this.chain.map((bucket) => [bucket, tables.get(bucket) as TierTable] as const);
    const last = this.chain[this.chain.length - 1];
    this.lastTable = last === undefined ? undefined : tables.get(last);
  }

  pick<T extends { games: number }>(select: (table: TierTable) => T | undefined): PickResult<T> | undefined {
    let best: T | undefined;
    let bestTier: TierBucket | undefined;
    for (const [bucket, table] of this.walk) {
      const row = select(table);
      if (row === undefined) continue;
      if (row.games >= MIN_GAMES) return { row, tier: bucket };
      if (best === undefined || row.games > best.games) {
        best = row;
        bestTier = bucket;
      }
    }
    return best === undefined || bestTier === undefined ? undefined : { row: best, tier: bestTier };
  }

  championRole(championId: number, role: Role): RoleStats | undefined {
    const key = roleKey(championId, role);
    const found = this.pick((table) => table.championRoles.get(key));
    if (!found) return undefined;
    const { row, tier } = found;
    const base = toStatsBase(row, tier);
    const matches = this.tiers.get(tier)?.matches ?? 0;
    return {
      games: base.games,
      winrate: base.winrate,
      ciLow: base.ciLow,
      ciHigh: base.ciHigh,
      confidence: base.confidence,
      tierUsed: base.tierUsed,
      championId,
      role,
      pickRate: matches > 0 ? row.games / matches : 0,
      banRate: row.ban_share,
    };
  }

  pair(kind: MatchupKind, a: number, roleA: Role, b: number, roleB: Role): PairStats | undefined {
    const key = pairKey(kind, a, roleA, b, roleB);
    const found = this.pick((table) => table.pairs.get(key));
    return found ? toPairStats(found.row, found.tier) : undefined;
  }

  laneMatchups(championId: number, role: Role): PairStats[] {
    const key = roleKey(championId, role);
    for (const [bucket, table] of this.walk) {
      const list = table.laneByChampion.get(key);
      if (list && list.length > 0) return list.map((row) => toPairStats(row, bucket));
    }
    return [];
  }

  setupRows(championId: number, role: Role): SetupRows | undefined {
    const key = roleKey(championId, role);
    const found = this.pick((table) => {
      const rows = table.setups.get(key);
      return rows && rows.length > 0 ? table.championRoles.get(key) : undefined;
    });
    if (!found) return undefined;
    const rows = this.tiers.get(found.tier)?.setups.get(key) ?? EMPTY_LIST;
    return {
      rows,
      tier: found.tier,
      championGames: found.row.games,
      championWinrate: found.row.smoothed_wr,
    };
  }

  roleDistribution(championId: number): Record<Role, number> {
    const games = ROLES.map((role) => this.lastTable?.championRoles.get(roleKey(championId, role))?.games ?? 0);
    let total = 0;
    for (const g of games) total += g;
    const smoothed = games.map((g) => (total > 0 ? g / total : 1 / 5) + ROLE_SHARE_SMOOTHING);
    let sum = 0;
    for (const s of smoothed) sum += s;
    const out = {} as Record<Role, number>;
    ROLES.forEach((role, i) => {
      out[role] = (smoothed[i] as number) / sum;
    });
    return out;
  }

  candidates(role: Role): number[] {
    let ids = this.candidatesByRole.get(role);
    if (!ids) {
      const seen = new Set<number>();
      for (const [, table] of this.walk) {
        for (const row of table.championRoles.values()) {
          if (row.team_position === role) seen.add(row.champion_id);
        }
      }
      ids = [...seen].sort((x, y) => x - y);
      this.candidatesByRole.set(role, ids);
    }
    return [...ids];
  }

  championPickRates(): Map<number, number> {
    const rates = new Map<number, number>();
    const table = this.lastTable;
    if (!table || !(table.matches > 0)) return rates;
    for (const row of table.championRoles.values()) {
      rates.set(row.champion_id, (rates.get(row.champion_id) ?? 0) + row.games / table.matches);
    }
    return rates;
  }
}

/** Files a validated bundle for keyed lookup; never fails on a validated bundle. */
export function buildStatsIndex(bundle: StatsBundle): StatsIndex {
  return new BundleIndex(bundle);
}
