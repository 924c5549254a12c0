// The draft engine's names as the shell uses them, taken from one module.
export { buildTraits, type ChampionTraits, type StatsIndex, type TraitsMap } from '../engine';
