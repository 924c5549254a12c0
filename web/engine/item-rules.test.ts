import { describe, expect, it } from 'vitest';
import { buildItemRules, passiveNames } from './item-rules';
import { ITEMS } from '../test-support/setup-fixtures';
import { staticFixtures } from '../test-support/bundle-generator';

describe('passiveNames', () => {
  it.each([
    ['<passive>Perfection</passive>', ['perfection']],
    ['<passive>  Mana Charge: </passive> x <passive>Awe</passive>', ['mana charge:', 'awe']],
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
});
