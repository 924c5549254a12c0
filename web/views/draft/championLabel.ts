import type { ChampionData } from '../../data/championData';

/** A champion's name, "#" and the id when the data has none, null for no champion. */
export function championLabel(id: number | null, champions: ChampionData): string | null {
  if (id === null) return null;
  if (champions.status !== 'ready') return `#${id}`;
  return champions.byId.get(id)?.name ?? `#${id}`;
}

/** The text for a present champion id, never null. */
export function championText(id: number, champions: ChampionData): string {
  return championLabel(id, champions) ?? `#${id}`;
}
