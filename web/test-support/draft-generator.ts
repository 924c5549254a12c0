// Seeded random champion-select states, profiles and option sets over a generated bundle's
// champions: the inputs of property tests and benchmarks.

import { ROLES } from '../engine/roles';
import type { Draft, DraftAlly, EngineProfile, RecommendOptions, Role, StatsBundle } from '../engine/types';
import { choose, randInt, sample, type Rng } from './bundle-generator';

/** The champion ids of a bundle's champion-role rows, ascending. */
export function bundleChampions(bundle: StatsBundle): number[] {
  return [...new Set(bundle.championRoles.map((r) => r.champion_id))].sort((a, b) => a - b);
}

/**
 * A random draft at any stage: zero to four allies, zero to five enemies, some picks missing,
 * hovers, bans of both teams, with or without an assigned position and a locked champion.
 */
export function randomDraft(rng: Rng, champions: readonly number[]): Draft {
  const taken = sample(rng, champions, 20);
  let next = 0;
  const take = () => taken[next++ % taken.length] as number;
  const maybe = (p: number) => rng() < p;
  const position = (): Role | null => (maybe(0.85) ? choose(rng, ROLES) : null);

  const allies: DraftAlly[] = [];
  const allyCount = randInt(rng, 0, 4);
  for (let i = 0; i < allyCount; i++) {
    const picked = maybe(0.6);
    allies.push({
      championId: picked ? take() : null,
      hoverChampionId: !picked && maybe(0.5) ? take() : null,
      assignedPosition: position(),
    });
  }
  const enemies = Array.from({ length: randInt(rng, 0, 5) }, () => ({ championId: maybe(0.7) ? take() : null }));
  const locked = maybe(0.2) ? take() : null;
  return {
    localPlayer: {
      assignedPosition: position(),
      championId: locked,
      hoverChampionId: locked === null && maybe(0.5) ? take() : null,
    },
    allies,
    enemies,
    bans: {
      ally: Array.from({ length: randInt(rng, 0, 5) }, take),
      enemy: Array.from({ length: randInt(rng, 0, 5) }, take),
    },
  };
}

/** A pool of a few champions in a few roles, with main roles or none. */
export function randomProfile(rng: Rng, champions: readonly number[]): EngineProfile {
  const pool = sample(rng, champions, randInt(rng, 0, 12)).map((championId, i) => {
    const games = randInt(rng, 0, 200);
    return {
      championId,
      role: choose(rng, ROLES),
      comfort: rng(),
      games,
      wins: randInt(rng, 0, games),
      rank: i + 1,
    };
  });
  const mainRoles = sample(rng, ROLES, randInt(rng, 0, 2));
  return { pool, mainRoles };
}

/** Options as the interface passes them, sometimes with a pickable list, profile or setting. */
export function randomOptions(rng: Rng, champions: readonly number[], traits: RecommendOptions['traits']): RecommendOptions {
  return {
    traits,
    available: rng() < 0.3 ? new Set(sample(rng, champions, randInt(rng, 20, champions.length))) : null,
    profile: rng() < 0.6 ? randomProfile(rng, champions) : null,
    metaVsPool: rng() < 0.2 ? 0.5 : rng() < 0.1 ? choose(rng, [0, 1, 1.7, -0.2]) : rng(),
    now: 0,
  };
}
