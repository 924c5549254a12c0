// Stand-in for the shared champion icon and label of the draft board, until those
// land; same properties and the same fallbacks ("#" and the id).
import type { ChampionData } from '../../data/championData';

export function championLabel(id: number | null, champions: ChampionData): string | null {
  if (id === null) return null;
  if (champions.status !== 'ready') return `#${id}`;
  return champions.byId.get(id)?.name ?? `#${id}`;
}

function imageUrl(version: string, file: string): string {
  return `${__LARK_STATIC_ORIGIN__}/cdn/${encodeURIComponent(version)}/img/champion/${encodeURIComponent(file)}`;
}

export function ChampionIcon({
  championId,
  champions,
  size = 'md',
  hover = false,
}: {
  readonly championId: number | null;
  readonly champions: ChampionData;
  readonly size?: 'md' | 'sm';
  readonly hover?: boolean;
}) {
  const classes = `icon icon--${size}${hover ? ' icon--hover' : ''}`;
  if (championId === null) return <span className={`${classes} icon--empty`} aria-hidden="true" />;
  const entry = champions.status === 'ready' ? champions.byId.get(championId) : undefined;
  if (champions.status !== 'ready' || !entry) {
    return (
      <span className={`${classes} icon--empty`} title={`#${championId}`}>
        #{championId}
      </span>
    );
  }
  return (
    <span className={classes}>
      <img src={imageUrl(champions.version, entry.image.full)} alt={entry.name} title={entry.name} loading="lazy" />
    </span>
  );
}
