import { championImageUrl, type ChampionData } from '../../data/championData';

export interface ChampionIconProps {
  readonly championId: number | null;
  readonly champions: ChampionData;
  readonly size?: 'md' | 'sm';
  /** A champion only hovered, not locked: drawn faded. */
  readonly hover?: boolean;
}

/** One champion picture, or a placeholder with "#" and the id while the data has none. */
export function ChampionIcon({ championId, champions, size = 'md', hover = false }: ChampionIconProps) {
  const base = `icon icon--${size}${hover ? ' icon--hover' : ''}`;
  if (championId === null) return <span className={`${base} icon--empty`} aria-hidden="true" />;
  const entry = champions.status === 'ready' ? champions.byId.get(championId) : undefined;
  if (champions.status !== 'ready' || !entry) {
    return (
      <span className={`${base} icon--empty`} title={`#${championId}`}>
        {`#${championId}`}
      </span>
    );
  }
  return (
    <span className={base}>
      <img src={championImageUrl(champions.version, entry.image.full)} alt={entry.name} title={entry.name} loading="lazy" />
    </span>
  );
}
