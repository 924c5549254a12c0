// Small builders for hand-made statistics bundles in tests: give only what the case is about.
import type {
  BundleMeta,
  ChampionRoleRow,
  MatchupKind,
  MatchupRow,
  Role,
  SetupRow,
  StatsBundle,
  TierBucket,
} from '../engine/types';

export function roleRow(
  championId: number,
  role: Role,
  games: number,
  more: Partial<ChampionRoleRow> = {},
): ChampionRoleRow {
  return {
    tier_bucket: 'emerald_plus',
    champion_id: championId,
    team_position: role,
    wins: Math.round(games / 2),
    picks_share: 0,
    ban_share: 0,
    games,
    smoothed_wr: 0.5,
    ci_low: 0.45,
    ci_high: 0.55,
    ...more,
  };
}

export function matchupRow(
  kind: MatchupKind,
  a: number,
  roleA: Role,
  b: number,
  roleB: Role,
  delta: number,
  games: number,
  more: Partial<MatchupRow> = {},
): MatchupRow {
  return {
    tier_bucket: 'emerald_plus',
    kind,
    champ_a: a,
    role_a: roleA,
    champ_b: b,
    role_b: roleB,
    wins_a: Math.round(games / 2),
    delta,
    gold_diff_15: null,
    games,
    smoothed_wr: 0.5 + delta,
    ci_low: 0.4,
    ci_high: 0.6,
    ...more,
  };
}

export function setupRow(
  championId: number,
  role: Role,
  setupKind: string,
  setupValue: string,
  games: number,
  more: Partial<SetupRow> = {},
): SetupRow {
  return {
    tier_bucket: 'emerald_plus',
    champion_id: championId,
    team_position: role,
    context_kind: 'none',
    context_value: '',
    setup_kind: setupKind,
    setup_value: setupValue,
    wins: Math.round(games / 2),
    games,
    smoothed_wr: 0.5,
    ci_low: 0.45,
    ci_high: 0.55,
    ...more,
  };
}

export function makeBundle(
  rows: { championRoles?: ChampionRoleRow[]; matchups?: MatchupRow[]; setups?: SetupRow[] },
  meta: Partial<BundleMeta> = {},
): StatsBundle {
  const chain: TierBucket[] = ['emerald_plus', 'all'];
  return {
    meta: {
      version: 7,
      patch: '11.17',
      publicPatch: '11.17',
      builtAt: '2026-01-01T00:00:00Z',
      platform: 'euw1',
      tier: 'emerald_plus',
      fallbackChain: chain,
      matchesByBucket: { emerald_plus: 10000, all: 100000 },
      ...meta,
    },
    championRoles: rows.championRoles ?? [],
    matchups: rows.matchups ?? [],
    setups: rows.setups ?? [],
  };
}
