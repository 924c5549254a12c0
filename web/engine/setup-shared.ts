// Temporary stand-ins for the engine's shared types until the statistics index lands.
export type { Role } from './roles';
import type { Role } from './roles';

export type TierBucket = string;
export type Confidence = 'high' | 'medium' | 'low' | 'insufficient';
export type ReasonCode = string;
export interface Reason {
  code: ReasonCode;
  params: Record<string, number | string>;
}
export interface SetupRow {
  tier_bucket: TierBucket;
  champion_id: number;
  team_position: Role;
  context_kind: 'none' | 'lane_opponent' | 'enemy_bucket';
  context_value: string;
  setup_kind: string;
  setup_value: string;
  wins: number;
  games: number;
  smoothed_wr: number;
  ci_low: number;
  ci_high: number;
}
export function confidenceFor(games: number, ciWidth: number): Confidence {
  if (games < 50) return 'insufficient';
  if (games < 200) return 'low';
  if (games >= 1000 && ciWidth <= 0.04) return 'high';
  return 'medium';
}
export interface ChampionTraits {
  damage: { physical: number; magic: number; true: number };
  frontline: number;
  engage: number;
  cc: number;
}
