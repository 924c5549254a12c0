// Champion traits from the static champion data, team composition and a candidate's fit.

import type {
  ChampionEntry,
  ChampionTraits,
  CompositionAlert,
  CompositionFit,
  CompositionGap,
  TeamComposition,
  TraitsMap,
} from './types';

/** Average damage share above which a team is mostly of one damage type. */
export const ALERT_DAMAGE_SHARE = 0.75;
/** Fewest champions with traits for which composition alerts are raised. */
export const ALERT_MIN_CHAMPIONS = 3;
/** Highest value of `frontline`, `engage` and `cc`. */
export const TRAIT_MAX = 3;
/** `defense` from which a champion gets one more point of frontline. */
export const FRONTLINE_DEFENSE = 7;

/** Allies' average magic share below which they lack magic damage. */
export const FIT_LOW_MAGIC = 0.3;
/** Allies' average magic share above which they lack physical damage. */
export const FIT_HIGH_MAGIC = 0.7;
/** A candidate's share of the missing damage type that fills the gap. */
export const FIT_FILL_SHARE = 0.6;
/** A candidate's share of the damage type the allies already overdo that counts against it. */
export const FIT_PILE_ON_SHARE = 0.7;
/** A candidate's `frontline` or `engage` that fills an empty team sum. */
export const FIT_TRAIT_MIN = 2;
export const FIT_DAMAGE_BONUS = 0.02;
export const FIT_PILE_ON_PENALTY = -0.01;
export const FIT_FRONTLINE_BONUS = 0.015;
export const FIT_ENGAGE_BONUS = 0.01;
/** Fewest allies with traits for a composition fit. */
export const FIT_MIN_ALLIES = 2;

function clamp(x: number): number {
  return Math.max(0, Math.min(TRAIT_MAX, x));
}

export function championTraits(entry: ChampionEntry): ChampionTraits {
  const has = (tag: string) => entry.tags.includes(tag);
  const { attack, defense, magic } = entry.info;
  const m = attack + magic > 0 ? magic / (attack + magic) : 0.5;
  const f = has('Tank') ? 3 : has('Fighter') ? 1 : 0;
  const d = defense >= FRONTLINE_DEFENSE ? 1 : 0;
  return {
    damage: { physical: 1 - m, magic: m, true: 0 },
    frontline: clamp(f + d),
    engage: clamp((has('Tank') ? 2 : 0) + (has('Fighter') ? 1 : 0) + (has('Assassin') ? 1 : 0)),
    cc: clamp((has('Tank') ? 2 : 0) + (has('Support') ? 1 : 0) + (has('Mage') ? 1 : 0)),
    reviewed: false,
  };
}

/**
 * The traits map of the static champion data. `reviewed`, when given, holds hand-checked traits
 * that replace the derived ones of their champions; the interface passes none.
 */
export function buildTraits(
  entries: readonly ChampionEntry[],
  reviewed?: ReadonlyMap<number, ChampionTraits>,
): Map<number, ChampionTraits> {
  const traits = new Map<number, ChampionTraits>();
  for (const entry of entries) traits.set(Number.parseInt(entry.key, 10), championTraits(entry));
  if (reviewed) {
    for (const [id, t] of reviewed) traits.set(id, { ...t, damage: { ...t.damage }, reviewed: true });
  }
  return traits;
}

export function teamComposition(ids: readonly number[], traits: TraitsMap): TeamComposition {
  let n = 0;
  let physical = 0;
  let magic = 0;
  let trueDamage = 0;
  let frontline = 0;
  let engage = 0;
  let cc = 0;
  for (const id of ids) {
    const t = traits.get(id);
    if (!t) continue;
    n += 1;
    physical += t.damage.physical;
    magic += t.damage.magic;
    trueDamage += t.damage.true;
    frontline += t.frontline;
    engage += t.engage;
    cc += t.cc;
  }
  const damage = {
    physical: n > 0 ? physical / n : 0,
    magic: n > 0 ? magic / n : 0,
    true: n > 0 ? trueDamage / n : 0,
  };
  const alerts: CompositionAlert[] = [];
  if (n >= ALERT_MIN_CHAMPIONS) {
    if (damage.physical > ALERT_DAMAGE_SHARE) alerts.push('MOSTLY_PHYSICAL');
    if (damage.magic > ALERT_DAMAGE_SHARE) alerts.push('MOSTLY_MAGIC');
    if (frontline === 0) alerts.push('NO_FRONTLINE');
    if (engage === 0) alerts.push('NO_ENGAGE');
  }
  return { damage, frontline, engage, cc, alerts };
}

export function compositionFit(
  candidate: ChampionTraits | null | undefined,
  allies: readonly ChampionTraits[],
): CompositionFit {
  if (!candidate || allies.length < FIT_MIN_ALLIES) return { score: 0, gap: null };
  const n = allies.length;
  let magicSum = 0;
  let frontline = 0;
  let engage = 0;
  for (const ally of allies) {
    magicSum += ally.damage.magic;
    frontline += ally.frontline;
    engage += ally.engage;
  }
  const a = magicSum / n;
  let score = 0;
  let gap: CompositionGap | null = null;
  const apply = (delta: number, code: CompositionGap | null) => {
    score += delta;
    if (code && gap === null) gap = code;
  };
  if (a < FIT_LOW_MAGIC && candidate.damage.magic >= FIT_FILL_SHARE) apply(FIT_DAMAGE_BONUS, 'FILLS_GAP_MAGIC');
  if (a > FIT_HIGH_MAGIC && candidate.damage.physical >= FIT_FILL_SHARE) apply(FIT_DAMAGE_BONUS, 'FILLS_GAP_PHYSICAL');
  if (a < FIT_LOW_MAGIC && candidate.damage.physical >= FIT_PILE_ON_SHARE) apply(FIT_PILE_ON_PENALTY, null);
  if (a > FIT_HIGH_MAGIC && candidate.damage.magic >= FIT_PILE_ON_SHARE) apply(FIT_PILE_ON_PENALTY, null);
  if (frontline === 0 && candidate.frontline >= FIT_TRAIT_MIN) apply(FIT_FRONTLINE_BONUS, 'FILLS_GAP_FRONTLINE');
  if (engage === 0 && candidate.engage >= FIT_TRAIT_MIN) apply(FIT_ENGAGE_BONUS, 'FILLS_GAP_ENGAGE');
  return { score, gap };
}
