import { BASIC_SKILLS, ULTIMATE_LEVELS, skillCap } from './setup-constants';
import { bestSetupRow, contextAlternative, rowStats, type SetupRowSet, type SetupStats } from './setup-rows';
import type { SetupInput } from './setup-input';

export { skillCap };

export interface SkillSetup extends SetupStats {
  /** The skill taken at levels 1 to 18. */
  order: string;
  max: string;
  start: string;
}

export interface SkillChoice {
  standard: SkillSetup;
  vsOpponent: SkillSetup | null;
}

const isBasic = (letter: string): boolean => (BASIC_SKILLS as readonly string[]).includes(letter);

/** A permutation of Q, W, E: the first letter is maxed first. */
export function isValidSkillMax(value: string): boolean {
  return value.length === 3 && BASIC_SKILLS.every((skill) => value.includes(skill));
}

/** Three basic skills that never exceed the level cap of levels 1 to 3. */
export function isValidSkillStart(value: string): boolean {
  if (value.length !== 3) return false;
  const points: Record<string, number> = { Q: 0, W: 0, E: 0 };
  for (let i = 0; i < 3; i++) {
    const letter = value[i] as string;
    if (!isBasic(letter)) return false;
    points[letter] = (points[letter] ?? 0) + 1;
    if ((points[letter] ?? 0) > skillCap(i + 1)) return false;
  }
  return true;
}

/** The 18-level order from the first three skills and the max order. */
export function skillOrder(start: string, max: string): string {
  const points: Record<string, number> = { Q: 0, W: 0, E: 0 };
  let order = '';
  for (let level = 1; level <= 18; level++) {
    let letter: string | undefined;
    if (level <= 3) {
      letter = start[level - 1];
    } else if (ULTIMATE_LEVELS.includes(level)) {
      letter = 'R';
    } else {
      const cap = skillCap(level);
      letter = [...max].find((l) => isBasic(l) && (points[l] ?? 0) < cap);
    }
    // Only a short start or a max order at its caps gets here; valid values never do.
    if (letter === undefined) letter = BASIC_SKILLS.find((l) => (points[l] ?? 0) < 5) ?? 'R';
    if (isBasic(letter)) points[letter] = (points[letter] ?? 0) + 1;
    order += letter;
  }
  return order;
}

export function buildSkills(set: SetupRowSet, input: Pick<SetupInput, 'laneOpponentId'>): SkillChoice | null {
  const maxRow = bestSetupRow(set, 'skill_max', isValidSkillMax);
  if (maxRow === null) return null;
  const max = maxRow.setup_value;
  const startRow = bestSetupRow(set, 'skill_start', isValidSkillStart);
  const start = startRow === null ? max : startRow.setup_value;
  const standard: SkillSetup = {
    order: skillOrder(start, max),
    max,
    start,
    ...rowStats(maxRow, [
      {
        code: 'SKILL_MAX',
        params: { order: [...max].join(' > '), winrate: maxRow.smoothed_wr, games: maxRow.games },
      },
    ]),
  };
  let vsOpponent: SkillSetup | null = null;
  if (input.laneOpponentId !== null && startRow !== null) {
    const opponent = input.laneOpponentId;
    const otherFirst = (value: string): boolean => isValidSkillStart(value) && value[0] !== start[0];
    const alternative = contextAlternative(set, 'skill_start', 'lane_opponent', String(opponent), startRow, otherFirst);
    if (alternative !== null) {
      const alt = alternative.row;
      vsOpponent = {
        order: skillOrder(alt.setup_value, max),
        max,
        start: alt.setup_value,
        ...rowStats(alt, [{ code: 'SKILL_FIRST', params: { skill: alt.setup_value[0] ?? '', opponent } }]),
      };
    }
  }
  return { standard, vsOpponent };
}
