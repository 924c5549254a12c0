// Deterministic statistics bundles for tests and benchmarks, over the real champions, runes,
// items and summoner spells of the static-data fixtures. The same seed and size always give the
// same bundle, row for row.

import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type {
  ChampionEntry,
  ChampionRoleRow,
  MatchupRow,
  Role,
  SetupRow,
  StatsBundle,
  TierBucket,
} from '../engine/types';
import { ROLES } from '../engine/roles';

// Resolved by hand: Vite rewrites new URL(…, import.meta.url) into a page address under jsdom.
const STATIC_DIR = `${resolve(dirname(fileURLToPath(import.meta.url)), '../../tests/fixtures/static/11.17.1/data/en_US')}/`;

// ---------------------------------------------------------------------------------------------
// Fixtures

interface RawChampion extends ChampionEntry {
  id: string;
  name: string;
}

interface RawRuneTree {
  id: number;
  slots: { runes: { id: number }[] }[];
}

interface RawItem {
  maps: Record<string, boolean>;
  gold: { purchasable: boolean };
  tags?: string[];
  into?: string[];
  group?: string;
  description: string;
}

interface RawSpell {
  key: string;
  modes: string[];
}

function readJson<T>(name: string): T {
  return JSON.parse(readFileSync(`${STATIC_DIR}${name}`, 'utf8')) as T;
}

let cached: StaticFixtures | undefined;

export interface StaticFixtures {
  /** Every champion entry, ordered by numeric id. */
  champions: RawChampion[];
  runeTrees: RawRuneTree[];
  items: Record<string, RawItem>;
  spells: Record<string, RawSpell>;
}

/** The static-data fixtures, read once per process. */
export function staticFixtures(): StaticFixtures {
  if (!cached) {
    const champions = Object.values(readJson<{ data: Record<string, RawChampion> }>('champion.json').data).sort(
      (a, b) => Number(a.key) - Number(b.key),
    );
    cached = {
      champions,
      runeTrees: readJson<RawRuneTree[]>('runesReforged.json'),
      items: readJson<{ data: Record<string, RawItem> }>('item.json').data,
      spells: readJson<{ data: Record<string, RawSpell> }>('summoner.json').data,
    };
  }
  return cached;
}

/** The real champion ids, ascending. */
export function championIds(): number[] {
  return staticFixtures().champions.map((c) => Number(c.key));
}

// ---------------------------------------------------------------------------------------------
// Seeded randomness

export type Rng = () => number;

/** mulberry32: small, fast and the same on every platform. */
export function seededRng(seed: number): Rng {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function randInt(rng: Rng, lo: number, hi: number): number {
  return lo + Math.floor(rng() * (hi - lo + 1));
}

export function choose<T>(rng: Rng, list: readonly T[]): T {
  return list[Math.floor(rng() * list.length)] as T;
}

export function sample<T>(rng: Rng, list: readonly T[], n: number): T[] {
  const copy = [...list];
  const out: T[] = [];
  while (out.length < n && copy.length > 0) {
    out.push(copy.splice(Math.floor(rng() * copy.length), 1)[0] as T);
  }
  return out;
}

function normal(rng: Rng): number {
  // Sum of four uniforms: close enough to a bell for plausible statistics.
  return (rng() + rng() + rng() + rng() - 2) * 1.7;
}

// ---------------------------------------------------------------------------------------------
// Setup values from the real static data

const SHARD_ROWS = [
  [5008, 5005, 5007],
  [5008, 5010, 5001],
  [5011, 5013, 5001],
] as const;

const STARTERS_BY_ROLE: Record<Role, string[]> = {
  top: ['1055,2003', '1054,2003', '1056,2003', '2033'],
  jungle: ['1035,2003', '1039,2003'],
  middle: ['1056,2003,2003', '1055,2003', '1082,2003,2003', '2033'],
  bottom: ['1055,2003', '1083,2003'],
  utility: ['3850,2003', '3854,2003', '3858,2003', '3862,2003'],
};

const SECOND_SPELL_BY_ROLE: Record<Role, number[]> = {
  top: [12, 14, 6],
  jungle: [11],
  middle: [14, 12, 21, 6],
  bottom: [7, 21, 3, 1],
  utility: [14, 3, 7],
};

const ENEMY_BUCKETS = ['mucho_ap', 'mucho_ad', 'tanques', 'mucho_cc'] as const;

interface SetupCatalogue {
  /** "primary:secondary:nine ids" texts of valid rune pages. */
  pages: string[];
  boots: number[];
  mythics: number[];
  legendaries: number[];
}

let catalogue: SetupCatalogue | undefined;

function setupCatalogue(): SetupCatalogue {
  if (catalogue) return catalogue;
  const { runeTrees, items } = staticFixtures();
  const pages: string[] = [];
  const rng = seededRng(11);
  for (const primary of runeTrees) {
    for (const secondary of runeTrees) {
      if (secondary.id === primary.id) continue;
      // A few pages per tree pair: keystone, one rune of each primary slot, two secondary slots.
      for (const keystone of primary.slots[0]?.runes ?? []) {
        const perks = [keystone.id];
        for (let slot = 1; slot <= 3; slot++) perks.push(choose(rng, primary.slots[slot]?.runes ?? []).id);
        const [s1, s2] = sample(rng, [1, 2, 3], 2).sort((x, y) => x - y);
        perks.push(choose(rng, secondary.slots[s1 as number]?.runes ?? []).id);
        perks.push(choose(rng, secondary.slots[s2 as number]?.runes ?? []).id);
        for (const row of SHARD_ROWS) perks.push(choose(rng, row));
        pages.push(`${primary.id}:${secondary.id}:${perks.join(',')}`);
      }
    }
  }
  const usable = Object.entries(items).filter(
    ([, item]) => item.maps['11'] === true && item.gold.purchasable && !(item.tags ?? []).includes('Trinket'),
  );
  const completed = usable.filter(
    ([, item]) => (item.into ?? []).length === 0 && !(item.tags ?? []).includes('Consumable'),
  );
  const boots = completed.filter(([, item]) => (item.tags ?? []).includes('Boots')).map(([id]) => Number(id));
  const starters = new Set(Object.values(STARTERS_BY_ROLE).flatMap((v) => v.flatMap((s) => s.split(','))));
  const build = completed.filter(([id, item]) => !(item.tags ?? []).includes('Boots') && !starters.has(id));
  const mythics = build.filter(([, item]) => item.description.includes('rarityMythic')).map(([id]) => Number(id));
  const legendaries = build
    .filter(([, item]) => !item.description.includes('rarityMythic'))
    .map(([id]) => Number(id));
  catalogue = { pages, boots, mythics, legendaries };
  return catalogue;
}

// ---------------------------------------------------------------------------------------------
// Bundle

export interface BundleOptions {
  seed?: number;
  /** How many champions, taken from the real list with the seed; every champion when absent. */
  champions?: number;
  /** The requested bucket; the chain starts with it. */
  tier?: TierBucket;
  /** The fallback chain; four buckets by default. */
  chain?: TierBucket[];
  /** Setup rows per champion and role in each bucket (about sixty at full size; 0 for none). */
  setupsPerRole?: number;
  /** Cross and synergy partners per champion and role in each bucket. */
  pairPartners?: number;
}

export type BundleSize = 'tiny' | 'small' | 'medium' | 'full';

export const BUNDLE_SIZES: Record<BundleSize, BundleOptions> = {
  tiny: { champions: 10, chain: ['emerald_plus', 'all'], setupsPerRole: 12, pairPartners: 3 },
  small: { champions: 40, setupsPerRole: 30, pairPartners: 8 },
  medium: { champions: 90, setupsPerRole: 60, pairPartners: 15 },
  full: { setupsPerRole: 60, pairPartners: 20 },
};

const MATCHES: Record<TierBucket, number> = {
  iron_bronze: 900_000,
  silver: 800_000,
  gold: 700_000,
  platinum: 500_000,
  emerald: 350_000,
  diamond: 120_000,
  master_plus: 25_000,
  all: 3_400_000,
  emerald_plus: 495_000,
  diamond_plus: 145_000,
};

const ROLE_BY_TAG: Record<string, Role[]> = {
  Marksman: ['bottom', 'middle'],
  Support: ['utility', 'middle'],
  Mage: ['middle', 'utility', 'bottom'],
  Assassin: ['middle', 'jungle'],
  Fighter: ['top', 'jungle'],
  Tank: ['top', 'jungle', 'utility'],
};

interface ChampionPlan {
  id: number;
  roles: { role: Role; share: number }[];
  strength: number;
}

function planChampions(rng: Rng, count: number | undefined): ChampionPlan[] {
  const all = staticFixtures().champions;
  const chosen = count === undefined || count >= all.length ? all : sample(rng, all, count).sort(
    (a, b) => Number(a.key) - Number(b.key),
  );
  return chosen.map((champion) => {
    const preferred: Role[] = [];
    for (const tag of champion.tags) {
      for (const role of ROLE_BY_TAG[tag] ?? []) if (!preferred.includes(role)) preferred.push(role);
    }
    if (preferred.length === 0) preferred.push(choose(rng, ROLES));
    const roleCount = Math.min(preferred.length, randInt(rng, 1, 3));
    const picked = preferred.slice(0, roleCount);
    // The main role carries most games; off-roles a thin share.
    const raw = picked.map((_, i) => (i === 0 ? 1 : 0.05 + rng() * 0.3));
    const total = raw.reduce((s, x) => s + x, 0);
    return {
      id: Number(champion.key),
      roles: picked.map((role, i) => ({ role, share: (raw[i] as number) / total })),
      strength: normal(rng) * 0.015,
    };
  });
}

function interval(rng: Rng, winrate: number, games: number): [number, number] {
  const half = 1.96 * Math.sqrt(Math.max(winrate * (1 - winrate), 0.01) / Math.max(games, 1)) * (0.9 + rng() * 0.2);
  return [winrate - half, winrate + half];
}

function statFields(rng: Rng, winrate: number, games: number) {
  const [lo, hi] = interval(rng, winrate, games);
  return { wins: Math.round(winrate * games), games, smoothed_wr: winrate, ci_low: lo, ci_high: hi };
}

/** A seeded bundle over the real champion ids: 'tiny' to 'full', or explicit options. */
export function generateBundle(size: BundleSize | BundleOptions = 'small', seed?: number): StatsBundle {
  const options: BundleOptions = typeof size === 'string' ? { ...BUNDLE_SIZES[size] } : { ...size };
  if (seed !== undefined) options.seed = seed;
  const rng = seededRng(options.seed ?? 1);
  const tier = options.tier ?? 'emerald_plus';
  const chain = options.chain ?? [tier, 'emerald', 'diamond_plus', 'all'];
  const setupsPerRole = options.setupsPerRole ?? 60;
  const partners = options.pairPartners ?? 20;
  const plans = planChampions(rng, options.champions);

  const byRole = new Map<Role, ChampionPlan[]>(ROLES.map((r) => [r, []]));
  for (const plan of plans) for (const { role } of plan.roles) byRole.get(role)?.push(plan);
  const slots = plans.flatMap((plan) => plan.roles.map(({ role, share }) => ({ plan, role, share })));

  const championRoles: ChampionRoleRow[] = [];
  const matchups: MatchupRow[] = [];
  const setups: SetupRow[] = [];
  const matchesByBucket: Record<string, number> = {};

  for (const bucket of chain) {
    const matches = MATCHES[bucket];
    matchesByBucket[bucket] = matches;
    const picksPerRole = 2 * matches; // one pick per role and team in every match
    for (const { plan, role, share } of slots) {
      const roleSize = byRole.get(role)?.length ?? 1;
      const popularity = 0.2 + rng() * 1.8;
      // Some rows of the requested bucket are thin, so that answers fall back along the chain.
      const thin = bucket === chain[0] && rng() < 0.15;
      const games = thin
        ? randInt(rng, 0, 80)
        : Math.max(0, Math.round((picksPerRole / roleSize) * share * popularity));
      const winrate = 0.5 + plan.strength + normal(rng) * 0.004;
      championRoles.push({
        tier_bucket: bucket,
        champion_id: plan.id,
        team_position: role,
        picks_share: games / picksPerRole,
        ban_share: rng() * rng() * 0.3,
        ...statFields(rng, winrate, games),
      });
    }

    // Lane pairs: every two champions of one role, both ways.
    for (const role of ROLES) {
      const list = byRole.get(role) ?? [];
      for (const a of list) {
        for (const b of list) {
          if (a === b) continue;
          const games = Math.round(((2 * matches) / (list.length * list.length)) * (0.05 + rng() * 1.5));
          const delta = (a.strength - b.strength) / 2 + normal(rng) * 0.02;
          matchups.push({
            tier_bucket: bucket,
            kind: 'lane',
            champ_a: a.id,
            role_a: role,
            champ_b: b.id,
            role_b: role,
            wins_a: 0,
            delta,
            gold_diff_15: rng() < 0.2 ? null : normal(rng) * 300,
            ...statFields(rng, 0.5 + delta, games),
          });
        }
      }
    }

    // Cross (opponents in other roles) and synergy (teammates in other roles) for common pairs.
    for (const { plan, role } of slots) {
      const others = slots.filter((s) => s.role !== role && s.plan !== plan);
      for (const kind of ['cross', 'synergy'] as const) {
        for (const other of sample(rng, others, partners)) {
          const games = Math.round(matches * 0.0004 * (0.2 + rng() * 3));
          const delta = normal(rng) * 0.015;
          matchups.push({
            tier_bucket: bucket,
            kind,
            champ_a: plan.id,
            role_a: role,
            champ_b: other.plan.id,
            role_b: other.role,
            wins_a: 0,
            delta,
            gold_diff_15: null,
            ...statFields(rng, 0.5 + delta, games),
          });
        }
      }
    }

    if (setupsPerRole > 0) {
      for (const { plan, role } of slots) {
        // A few champions have no setup rows in the requested bucket.
        if (bucket === chain[0] && rng() < 0.1) continue;
        const opponents = (byRole.get(role) ?? []).filter((p) => p !== plan);
        setups.push(...setupRowsFor(rng, bucket, plan.id, role, opponents.map((p) => p.id), setupsPerRole));
      }
    }
  }

  return {
    meta: {
      version: 1000 + (options.seed ?? 1),
      patch: '11.17',
      publicPatch: '11.17',
      builtAt: '2026-01-15T12:00:00.000Z',
      platform: 'euw1',
      tier,
      fallbackChain: chain,
      matchesByBucket,
    },
    championRoles,
    matchups,
    setups,
  };
}

/**
 * About `count` setup rows of one champion and role: every setup kind in context "none", lane
 * alternatives for runes, keystones, spells and skills, and situational items per enemy bucket.
 */
function setupRowsFor(
  rng: Rng,
  bucket: TierBucket,
  championId: number,
  role: Role,
  opponents: number[],
  count: number,
): SetupRow[] {
  const cat = setupCatalogue();
  const rows: SetupRow[] = [];
  const base = 0.5 + normal(rng) * 0.01;
  const add = (
    setupKind: string,
    setupValue: string,
    contextKind: SetupRow['context_kind'] = 'none',
    contextValue = '',
  ) => {
    const games = Math.round(40 + rng() * rng() * 4000);
    rows.push({
      tier_bucket: bucket,
      champion_id: championId,
      team_position: role,
      context_kind: contextKind,
      context_value: contextValue,
      setup_kind: setupKind,
      setup_value: setupValue,
      ...statFields(rng, base + normal(rng) * 0.02, games),
    });
  };
  // Scale every group with the requested count (60 gives the full set below).
  const n = (full: number) => Math.max(1, Math.round((full * count) / 60));

  const pages = sample(rng, cat.pages, n(6));
  for (const page of pages) add('runes', page);
  const keystones = [...new Set(pages.map((p) => (p.split(':')[2] ?? '').split(',')[0] ?? ''))];
  for (const keystone of keystones.slice(0, n(3))) add('keystone', keystone);
  const laneFoes = sample(rng, opponents, n(4));
  for (const foe of laneFoes) add('keystone', choose(rng, keystones), 'lane_opponent', String(foe));

  const seconds = SECOND_SPELL_BY_ROLE[role];
  const pair = (second: number) => (rng() < 0.5 ? `4,${second}` : `${second},4`);
  for (let i = 0; i < n(3); i++) add('spells', pair(choose(rng, seconds)));
  for (const foe of laneFoes.slice(0, n(2))) add('spells', pair(choose(rng, seconds)), 'lane_opponent', String(foe));

  const maxOrders = ['QWE', 'QEW', 'WQE', 'WEQ', 'EQW', 'EWQ'];
  for (const order of sample(rng, maxOrders, n(3))) add('skill_max', order);
  const starts = ['QWE', 'QEW', 'WQE', 'EQW', 'QWQ', 'EQE'];
  for (const order of sample(rng, starts, n(2))) add('skill_start', order);
  for (const foe of laneFoes.slice(0, n(2))) add('skill_start', choose(rng, starts), 'lane_opponent', String(foe));

  for (const start of sample(rng, STARTERS_BY_ROLE[role], n(3))) add('start', start);
  const boots = sample(rng, cat.boots, n(3));
  for (const b of boots) add('boots', String(b));
  for (let i = 0; i < n(4); i++) {
    const legendaries = sample(rng, cat.legendaries, 2);
    add('core', [choose(rng, cat.mythics), ...legendaries].join('>'));
  }
  for (const kind of ['item1', 'item2', 'item3']) {
    const pool = kind === 'item1' ? cat.mythics : cat.legendaries;
    for (const item of sample(rng, pool, n(3))) add(kind, String(item));
  }
  for (const b of sample(rng, cat.boots, n(4))) add('situational', String(b), 'enemy_bucket', choose(rng, ENEMY_BUCKETS));
  for (const enemyBucket of ENEMY_BUCKETS) {
    for (const item of sample(rng, cat.legendaries, n(4))) add('situational', String(item), 'enemy_bucket', enemyBucket);
  }
  return rows;
}
