import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildItemRules, passiveNames, type StaticItems } from './item-rules';
import { ITEMS } from '../test-support/setup-fixtures';
import { staticFixtures } from '../test-support/bundle-generator';

describe('passiveNames', () => {
  it.each([
    ['<passive>Perfection</passive>', ['perfection']],
    ['<passive>  Mana Charge: </passive> x <passive>Awe</passive>', ['manacharge:', 'awe']],
    // The data's own spacing differs between items and languages; a name is the same without it.
    ['<passive>Immolate :</passive><passive>Immolate:</passive><passive>Spell\u00a0 Blade</passive>', ['immolate:', 'spellblade']],
    ['<passive>   </passive>', []],
    ['<passive><b>Bold</b></passive>', []],
    ['<passive></passive><passive>A</passive>', ['a']],
    ['<passive>a<passive>B</passive>', ['b']],
    ['no markup', []],
  ])('%j', (description, names) => {
    expect([...passiveNames(description)]).toEqual(names);
  });
});

describe('ItemRules', () => {
  const rules = buildItemRules(ITEMS);

  it('keeps only items usable on the map, purchasable and no trinket, keyed by decimal ids', () => {
    expect([...rules.rules.keys()].sort((a, b) => a - b)).toEqual([
      1001, 1036, 1055, 2003, 3006, 3031, 3033, 3036, 3047, 3072, 3111, 3139, 3140, 3156, 6673,
    ]);
    expect([3340, 9000, 9001, 9002, Number.NaN].some((id) => rules.available(id))).toBe(false);
  });

  it.each([
    [1001, true, false],
    [3006, true, false],
    [1055, false, true],
    [2003, false, false],
    [1036, false, false],
    [3031, false, true],
    [3340, false, false],
  ])('item %d: boots %s, build item %s', (id, boots, build) => {
    expect(rules.isBoots(id)).toBe(boots);
    expect(rules.isBuildItem(id)).toBe(build);
  });

  it.each([
    [3031, 3031, true, 'an item with itself'],
    [3031, 3340, true, 'an item without a rule'],
    [3006, 3111, true, 'two boots'],
    [1001, 3047, true, 'basic boots and boots'],
    [6673, 3156, true, 'the same group'],
    [3139, 3140, false, 'an empty group'],
    [3036, 3033, true, 'a shared passive, trimmed and lower-cased'],
    [6673, 3072, false, 'different passives'],
    [3031, 3072, false, 'unrelated items'],
    [3006, 3031, false, 'boots and an item'],
  ])('conflicts(%d, %d) is %s: %s', (a, b, expected) => {
    expect(rules.conflicts(a, b)).toBe(expected);
    expect(rules.conflicts(b, a)).toBe(expected);
  });

  it('finds an item compatible with a list only when it conflicts with none', () => {
    expect(rules.compatible(3031, [])).toBe(true);
    expect(rules.compatible(3033, [3031, 3072])).toBe(true);
    expect(rules.compatible(3033, [3031, 3036])).toBe(false);
  });

  it('reads the real item data', () => {
    const real = buildItemRules(staticFixtures().items);
    expect(real.rules.size).toBe(170);
    expect(real.isBoots(3006) && real.isBoots(1001)).toBe(true);
    expect(real.available(3340)).toBe(false); // Warding Totem
    expect(real.isBuildItem(3031)).toBe(true);
    expect(real.conflicts(3006, 3111)).toBe(true);
  });

  it('finds the same conflicts between build items in the English and the Spanish data', () => {
    const read = (locale: string) => {
      const url = new URL(`../../tests/fixtures/static/11.17.1/data/${locale}/item.json`, import.meta.url);
      return buildItemRules((JSON.parse(readFileSync(url, 'utf8')) as { data: StaticItems }).data);
    };
    const english = read('en_US');
    const spanish = read('es_ES');
    // Components may differ by translation alone (Carve and Gouge are both "Trinchar"); a core never holds them.
    const ids = [...english.rules.keys()].filter((id) => english.isBuildItem(id) || english.isBoots(id));
    const differing = ids.flatMap((a) => ids.filter((b) => english.conflicts(a, b) !== spanish.conflicts(a, b)).map((b) => [a, b]));
    expect(differing).toEqual([]);
    // Bami's Cinder, Frostfire Gauntlet, Turbo Chemtank: "Immolate :" and "Immolate:" in English.
    expect([english.conflicts(6662, 6664), english.conflicts(6660, 3068)]).toEqual([true, true]);
  });
});
