import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import { roleKey } from '../../i18n/format';
import type { BoardRow } from './boardRows';
import { ChampionIcon } from './ChampionIcon';
import { championLabel } from './championLabel';

export function PlayerRow({ row, champions }: { readonly row: BoardRow; readonly champions: ChampionData }) {
  const { t } = useI18n();
  const locked = row.championId !== null;
  const shown = row.championId ?? row.hoverChampionId;
  const name = championLabel(shown, champions);
  const championText = name === null ? t('draft.empty') : locked ? name : `${t('draft.hovering')} ${name}`;
  return (
    <li className={row.isYou ? 'player player--you' : 'player'}>
      <ChampionIcon championId={shown} champions={champions} hover={!locked} />
      <span className="player__text">
        <span className="player__label">{row.label}</span>
        <span className="player__meta">{`${t(roleKey(row.position))} · ${championText}`}</span>
      </span>
    </li>
  );
}
