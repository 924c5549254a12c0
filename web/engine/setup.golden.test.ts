// The setup built from a generated bundle over the real static data of one game version
// must only ever name things that exist in that data.
import { describe, expect, it } from 'vitest';
import { generateBundle, staticFixtures } from '../test-support/bundle-generator';
import { isValidRunePage } from './runes';
import { buildSetup, buildSetupInput } from './setup';
import { buildStatsIndex } from './stats-index';
import { buildTraits } from './traits';
import type { Draft, Role } from './types';

describe('setup on the real static data', () => {
  const fixtures = staticFixtures();
  const bundle = generateBundle('small', 5);
  const index = buildStatsIndex(bundle);
  const traits = buildTraits(fixtures.champions);
  const staticData = { runeTrees: fixtures.runeTrees, items: fixtures.items, spells: fixtures.spells };

  // Every champion-role pair of the bundle, with five enemies taken from other champions.
  const pairs = [...new Map(bundle.setups.map((r) => [`${r.champion_id}:${r.team_position}`, r])).values()];
  const allIds = [...new Set(bundle.championRoles.map((r) => r.champion_id))];

  function itemIsUsable(id: number): boolean {
    const entry = fixtures.items[String(id)];
    return entry !== undefined && entry.gold.purchasable && entry.maps['11'] === true;
  }

  function spellsAreValid(ids: number[], role: Role): boolean {
    const classic = Object.values(fixtures.spells)
      .filter((s) => s.modes.includes('CLASSIC'))
      .map((s) => Number(s.key));
    return ids.length === 2 && ids[0] !== ids[1] && ids.every((id) => classic.includes(id)) && ids.includes(11) === (role === 'jungle');
  }

  it('gives valid runes, usable items and valid spells for every champion and role', () => {
    expect(pairs.length).toBeGreaterThan(20);
    const seen = { opponent: 0, runes: 0, spells: 0, skills: 0, bootsExchange: 0, situational: 0 };
    for (const [n, row] of pairs.entries()) {
      // Lead with an enemy that the rows measured as a lane opponent, when there is one.
      const foe = bundle.setups.find(
        (r) =>
          r.champion_id === row.champion_id && r.team_position === row.team_position && r.context_kind === 'lane_opponent',
      );
      const others = allIds.filter((id) => id !== row.champion_id && String(id) !== foe?.context_value);
      const enemies = [...(foe ? [Number(foe.context_value)] : []), ...others.slice(n % 20, (n % 20) + 4)];
      const draft: Draft = {
        localPlayer: { championId: row.champion_id, assignedPosition: row.team_position, hoverChampionId: null },
        allies: [],
        enemies: enemies.map((championId) => ({ championId })),
        bans: { ally: [], enemy: [] },
      };
      const input = buildSetupInput(draft, index);
      expect(input).not.toBeNull();
      if (input === null) continue;
      if (input.laneOpponentId !== null) seen.opponent++;
      const setup = buildSetup(index, input, { staticData, traits });
      expect(setup, `${row.champion_id} ${row.team_position}`).not.toBeNull();
      if (setup === null) continue;
      expect(setup.runes).not.toBeNull();
      for (const page of [setup.runes?.standard, setup.runes?.vsOpponent]) {
        if (page) expect(isValidRunePage(page.primaryStyleId, page.subStyleId, page.perkIds, fixtures.runeTrees)).toBe(true);
      }
      expect(setup.spells).not.toBeNull();
      for (const pair of [setup.spells?.standard, setup.spells?.vsOpponent]) {
        if (pair) expect(spellsAreValid(pair.spellIds, input.role), `${pair.spellIds} ${input.role}`).toBe(true);
      }
      for (const skills of [setup.skills?.standard, setup.skills?.vsOpponent]) {
        if (skills) expect(skills.order).toMatch(/^[QWE]{5}R[QWE]{4}R[QWE]{4}R[QWE]{2}$/);
      }
      if (setup.runes?.vsOpponent) seen.runes++;
      if (setup.spells?.vsOpponent) seen.spells++;
      if (setup.skills?.vsOpponent) seen.skills++;
      const items = setup.items;
      expect(items).not.toBeNull();
      if (items === null) continue;
      const ids = [
        ...items.start,
        ...items.core,
        ...items.situational.map((s) => s.itemId),
        ...(items.boots === null ? [] : [items.boots]),
        ...(items.standardBoots === null ? [] : [items.standardBoots]),
      ];
      for (const id of ids) expect(itemIsUsable(id), `item ${id}`).toBe(true);
      expect(items.situational.length).toBeLessThanOrEqual(6);
      if (items.standardBoots !== null) seen.bootsExchange++;
      seen.situational += items.situational.length;
    }
    // The data reach every branch that names something: opponent pages, pairs and orders too.
    for (const count of Object.values(seen)) expect(count).toBeGreaterThan(0);
  });
});
