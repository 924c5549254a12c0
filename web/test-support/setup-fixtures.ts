// Small hand-made static data and traits for the setup builder's tests.
import type { StaticItemEntry } from '../engine/item-rules';
import type { ChampionTraits } from '../engine/types';

export function item(tags: string[], more: Partial<StaticItemEntry> = {}): StaticItemEntry {
  return { maps: { '11': true, '12': true }, gold: { purchasable: true }, tags, description: '', ...more };
}

/** A small item map with one item for every rule. */
export const ITEMS: Record<string, StaticItemEntry> = {
  '1001': item(['Boots'], { into: ['3006', '3111'] }),
  '3006': item(['Boots', 'AttackSpeed']),
  '3111': item(['Boots', 'SpellBlock']),
  '3047': item(['Boots', 'Armor']),
  '1055': item(['Damage', 'Lane']), // a starter builds into nothing: a build item by the rules
  '2003': item(['Consumable']),
  '1036': item(['Damage'], { into: ['3031'] }),
  '3340': item(['Trinket', 'Vision']),
  '9000': item(['Damage'], { maps: { '11': false, '12': true } }),
  '9001': item(['Damage'], { gold: { purchasable: false } }),
  '9002': item(['Damage'], { maps: { '12': true } }),
  '3031': item(['Damage'], { description: '<passive>Perfection</passive>' }),
  '3072': item(['Damage'], { description: '<mainText><passive> Ichorshield:</passive> heals</mainText>' }),
  '3036': item(['Damage'], { description: '<passive>Last Whisper</passive> and <passive>Giant Slayer</passive>' }),
  '3033': item(['Damage'], { description: '<passive>last whisper </passive><passive>Sepsis</passive>' }),
  '6673': item(['Damage'], { group: 'Lifeline', description: '<passive>Lifeline:</passive>' }),
  '3156': item(['SpellBlock'], { group: 'Lifeline' }),
  '3139': item(['SpellBlock'], { group: '' }),
  '3140': item(['SpellBlock'], { group: '' }),
  'x1': item(['Damage']),
};

/** Traits from the four numbers the enemy buckets read. */
export function traits(magic: number, frontline = 0, cc = 0): ChampionTraits {
  return { damage: { physical: 1 - magic, magic, true: 0 }, frontline, engage: 0, cc, reviewed: false };
}
