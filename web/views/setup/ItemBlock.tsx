import { Fragment, type ReactNode } from 'react';
import type { ChampionData } from '../../data/championData';
import type { StaticNames } from '../../data/staticData';
import type { ItemSetup, Reason } from '../../engine';
import { formatDelta } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import { championText } from '../draft/championLabel';
import { Reasons } from '../draft/Reasons';
import { SetupIcon } from './SetupIcon';

export interface ItemBlockProps {
  readonly items: ItemSetup;
  readonly names: StaticNames;
  readonly champions: ChampionData;
  readonly reasonText: (reason: Reason) => string;
  /** The import button and its result line, drawn at the end of the block. */
  readonly actions: ReactNode;
}

export function ItemBlock({ items, names, champions, reasonText, actions }: ItemBlockProps) {
  const { t, locale } = useI18n();
  const icon = (id: number) => <SetupIcon src={names.itemIcon(id)} title={names.item(id)} />;
  return (
    <div className="setup-block">
      <h3>{t('setup.items')}</h3>
      <div className="item-stages">
        {items.start.length > 0 && (
          <Stage title={t('setup.start')}>
            {items.start.map((id, i) => (
              <Fragment key={i}>{icon(id)}</Fragment>
            ))}
          </Stage>
        )}
        {items.boots !== null && <Stage title={t('setup.boots')}>{icon(items.boots)}</Stage>}
        {items.core.length > 0 && (
          <Stage title={t('setup.core')}>
            {items.core.map((id, i) => (
              <Fragment key={i}>
                {i > 0 && <span className="muted">›</span>}
                {icon(id)}
              </Fragment>
            ))}
          </Stage>
        )}
      </div>
      <Reasons reasons={items.reasons} reasonText={reasonText} />
      {items.situational.length > 0 && (
        <>
          <h4>{t('setup.situational')}</h4>
          <ul className="situational">
            {items.situational.map((entry, i) => {
              const first = entry.reasons[0];
              const sources = entry.sourceChampionIds.map((id) => championText(id, champions)).join(', ');
              return (
                <li key={i}>
                  <div className="row">
                    {icon(entry.itemId)}
                    <span>
                      <strong>{names.item(entry.itemId)}</strong>{' '}
                      <span className={entry.delta >= 0 ? 'good small' : 'bad small'}>{formatDelta(entry.delta, locale)}</span>
                    </span>
                  </div>
                  <div className="muted small">
                    {`${first ? reasonText(first) : ''}${sources === '' ? '' : ` (${sources})`}`}
                  </div>
                </li>
              );
            })}
          </ul>
        </>
      )}
      {actions}
    </div>
  );
}

function Stage({ title, children }: { readonly title: string; readonly children: ReactNode }) {
  return (
    <div className="item-stage">
      <h4 className="item-stage__title">{title}</h4>
      <div className="row">{children}</div>
    </div>
  );
}
