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
      <ul className="bans__list">
        {ids.length === 0 ? (
          <li className="muted">{t('draft.noBans')}</li>
        ) : (
          ids.map((id, i) => (
            <li key={`${i}-${id}`}>
              <ChampionIcon championId={id} champions={champions} size="sm" />
            </li>
          ))
        )}
      </ul>
    </div>
  );
}
