import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import { ChampionIcon } from './ChampionIcon';

export interface BanListProps {
  readonly title: string;
  readonly ids: readonly number[];
  readonly champions: ChampionData;
}

export function BanList({ title, ids, champions }: BanListProps) {
  const { t } = useI18n();
  return (
    <div className="bans">
      <span className="bans__title">{title}</span>
      {ids.length === 0 ? (
        <span className="muted">{t('draft.noBans')}</span>
      ) : (
        <ul className="bans__list">
          {ids.map((id, i) => (
            // A champion can be banned by both a teammate and a rival in some queues: keys by place.
            <li key={`${i}-${id}`}>
              <ChampionIcon championId={id} champions={champions} size="sm" />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
