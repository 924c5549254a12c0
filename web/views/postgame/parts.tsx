// Small shared pieces of the views (champion icon and name, setup icon) and the static-data
// holder, as these screens use them. They stand in here until the draft
// board's own pieces are part of the main script; both view chunks keep a copy because a module
// that two chunks share would become a chunk of its own.
import type { ChampionData } from '../../data/championData';
import type { StaticSetupData } from '../../engine';
import type { Locale } from '../../i18n/locale';

/** Name and picture lookups of one data version, each over a numeric id. */
export interface StaticNames {
  readonly item: (id: number) => string;
  readonly rune: (id: number) => string;
  readonly spell: (id: number) => string;
  readonly itemIcon: (id: number) => string;
  readonly runeIcon: (id: number) => string | null;
  readonly spellIcon: (id: number) => string | null;
}

export type GameStaticData =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly data: StaticSetupData; readonly names: StaticNames }
  | { readonly status: 'error' };

const NOT_LOADED: GameStaticData = { status: 'loading' };

/** Runes, items and spells of one data version; nothing is downloaded by this stand-in. */
export function useStaticData(_version: string | null, _locale: Locale): GameStaticData {
  return NOT_LOADED;
}

export function championImageUrl(version: string, file: string): string {
  return `${__LARK_STATIC_ORIGIN__}/cdn/${encodeURIComponent(version)}/img/champion/${encodeURIComponent(file)}`;
}

/** A champion's name; "#" and the id while the data is missing. */
export function championLabel(id: number, champions: ChampionData): string {
  if (champions.status !== 'ready') return `#${id}`;
  return champions.byId.get(id)?.name ?? `#${id}`;
}

export function ChampionIcon({
  championId,
  champions,
  size = 'md',
}: {
  readonly championId: number;
  readonly champions: ChampionData;
  readonly size?: 'md' | 'sm';
}) {
  const entry = champions.status === 'ready' ? champions.byId.get(championId) : undefined;
  if (champions.status !== 'ready' || !entry) {
    return (
      <span className={`icon icon--${size} icon--empty`} title={`#${championId}`}>
        #{championId}
      </span>
    );
  }
  return (
    <span className={`icon icon--${size}`}>
      <img src={championImageUrl(champions.version, entry.image.full)} alt={entry.name} title={entry.name} loading="lazy" />
    </span>
  );
}

/** One item, rune or spell picture; an empty box when there is no address. */
export function SetupIcon({ src, title, small = false }: { readonly src: string | null; readonly title: string; readonly small?: boolean }) {
  const size = small ? ' setup-icon--sm' : '';
  if (!src) return <span className={`setup-icon setup-icon--empty${size}`} title={title} />;
  return <img className={`setup-icon${size}`} src={src} alt={title} title={title} />;
}
