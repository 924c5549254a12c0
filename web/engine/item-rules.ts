import { ITEM_MAP_KEY } from './setup-constants';

/** An item of the static item data, as far as the rules read it. */
export interface StaticItemEntry {
  maps: Readonly<Record<string, boolean>>;
  gold: { purchasable: boolean };
  tags?: readonly string[];
  into?: readonly string[];
  group?: string;
  description: string;
}

export type StaticItems = Readonly<Record<string, StaticItemEntry>>;

/** One usable item. */
export interface ItemRule {
  boots: boolean;
  /** Builds into nothing and is no consumable. */
  completed: boolean;
  group: string | null;
  passives: ReadonlySet<string>;
}

const PASSIVE = /<passive>([^<]+)<\/passive>/g;
const DECIMAL = /^\d+$/;

const WHITE_SPACE = /\s+/g;

/**
 * The named passives of a description, lower-cased and without any white space: the data's
 * spacing varies ("Immolate :" beside "Immolate:"), and the same two items must conflict in
 * every language.
 */
export function passiveNames(description: string): Set<string> {
  const names = new Set<string>();
  for (const match of description.matchAll(PASSIVE)) {
    const name = (match[1] as string).replace(WHITE_SPACE, '').toLowerCase();
    // Blanks alone name nothing; as a name they would make every such item clash.
    if (name !== '') names.add(name);
  }
  return names;
}

/** Which items may appear in a build, and which exclude each other. */
export class ItemRules {
  constructor(readonly rules: ReadonlyMap<number, ItemRule>) {}

  available(id: number): boolean {
    return this.rules.has(id);
  }

  isBoots(id: number): boolean {
    return this.rules.get(id)?.boots ?? false;
  }

  isBuildItem(id: number): boolean {
    const rule = this.rules.get(id);
    return rule !== undefined && rule.completed && !rule.boots;
  }

  conflicts(a: number, b: number): boolean {
    if (a === b) return true;
    const ra = this.rules.get(a);
    const rb = this.rules.get(b);
    if (ra === undefined || rb === undefined) return true;
    if (ra.boots && rb.boots) return true;
    if (ra.group !== null && ra.group !== '' && ra.group === rb.group) return true;
    for (const name of ra.passives) if (rb.passives.has(name)) return true;
    return false;
  }

  compatible(id: number, others: readonly number[]): boolean {
    return others.every((other) => !this.conflicts(id, other));
  }
}

/** Rules of the items usable on Summoner's Rift: purchasable there and no trinket. */
export function buildItemRules(items: StaticItems): ItemRules {
  const rules = new Map<number, ItemRule>();
  for (const [key, item] of Object.entries(items)) {
    if (!DECIMAL.test(key)) continue;
    const tags = item.tags ?? [];
    if (item.maps[ITEM_MAP_KEY] !== true || item.gold.purchasable !== true || tags.includes('Trinket')) continue;
    rules.set(Number(key), {
      boots: tags.includes('Boots'),
      completed: (item.into ?? []).length === 0 && !tags.includes('Consumable'),
      group: item.group ?? null,
      passives: passiveNames(item.description),
    });
  }
  return new ItemRules(rules);
}
