// The draft engine's names as the shell uses them, taken from one module so
// that nothing else changes when the engine's traits and index land.
import type { ChampionEntry } from '../data/championData';

/** The engine's statistics index of one bundle. */
export type StatsIndex = object;

export interface ChampionTraits {
  readonly damage: { readonly physical: number; readonly magic: number; readonly true: number };
  readonly frontline: number;
  readonly engage: number;
  readonly cc: number;
  readonly reviewed: boolean;
}

export type TraitsMap = ReadonlyMap<number, ChampionTraits>;

/** Stand-in until the engine's `buildTraits` exists: no traits. */
export function buildTraits(_champions: readonly ChampionEntry[]): TraitsMap {
  return new Map();
}
