// Small shared pieces of the views (champion icon and name, setup icon, skill grid) and the
// static-data and setup holders, as this screen uses them. They stand in here until the draft
// board's own pieces are part of the main script; both view chunks keep a copy because a module
// that two chunks share would become a chunk of its own.
import { useMemo } from 'react';
import type { ChampionData } from '../../data/championData';
import { buildSetup, buildSetupInput, type Setup, type SetupInput, type StaticSetupData } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import type { Locale } from '../../i18n/locale';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { StatsIndex, TraitsMap } from '../engineLink';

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

const SKILL_ROWS = ['Q', 'W', 'E', 'R'] as const;

/** The skill order as a grid: one column per level, one row per skill. */
export function SkillGrid({ order, label }: { readonly order: string; readonly label: string }) {
  const levels = [...order];
  return (
    <table className="skill-grid" aria-label={label}>
      <thead>
        <tr>
          <th />
          {levels.map((_, i) => (
            <th key={i} scope="col">
              {i + 1}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {SKILL_ROWS.map((skill) => (
          <tr key={skill}>
            <th scope="row">{skill}</th>
            {levels.map((letter, i) =>
              letter === skill ? (
                <td key={i} className={`on on--${skill}`}>
                  {skill}
                </td>
              ) : (
                <td key={i} />
              ),
            )}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export interface SetupHolder {
  readonly data: StatsIndex | null;
  readonly statics: GameStaticData;
  readonly names: StaticNames | null;
  readonly input: SetupInput | null;
  readonly setup: Setup | null;
}

function bundleIndex(meta: BundleState): StatsIndex | null {
  return meta.status === 'ready' || meta.status === 'offline' ? meta.data : null;
}

/** The engine's setup for the draft's locked champion, recomputed only when one of its inputs changes. */
export function useSetup(draft: Draft | null, meta: BundleState, champions: ChampionData, traits: TraitsMap): SetupHolder {
  const { locale } = useI18n();
  const data = bundleIndex(meta);
  const statics = useStaticData(champions.status === 'ready' ? champions.version : null, locale);
  const input = useMemo(() => (draft && data ? buildSetupInput(draft, data) : null), [draft, data]);
  const staticData = statics.status === 'ready' ? statics.data : null;
  const setup = useMemo(
    () => (data && input && staticData ? buildSetup(data, input, { staticData, traits }) : null),
    [data, input, staticData, traits],
  );
  return { data, statics, names: statics.status === 'ready' ? statics.names : null, input, setup };
}
