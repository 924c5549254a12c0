import { useMemo } from 'react';
import type { ChampionData } from '../../data/championData';
import { teamComposition } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import type { Profile, Settings, TierBucket } from '../../server/records';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';
import { SetupPanel } from '../setup/SetupPanel';
import { AssistantPanel } from './AssistantPanel';
import { BanList } from './BanList';
import { allyRows, enemyRows, lockedChampions, type BoardRow } from './boardRows';
import { CompositionAlerts } from './CompositionAlerts';
import { DraftCountdown } from './DraftCountdown';
import { PlayerRow } from './PlayerRow';

export interface DraftViewProps {
  readonly draft: Draft;
  readonly champions: ChampionData;
  readonly pickable: readonly number[] | null;
  readonly profile: Profile | null;
  readonly settings: Settings;
  readonly onFlashKey: (key: 'D' | 'F') => void;
  readonly meta: BundleState;
  readonly traits: TraitsMap;
  readonly tier: TierBucket;
}

/** The champion-select board: both teams, bans, phase and countdown, and the assistant or the setup in the centre. */
export function DraftView(props: DraftViewProps) {
  const { draft, champions, meta, traits } = props;
  const { t } = useI18n();
  const mine = allyRows(draft, t);
  const theirs = enemyRows(draft, t);
  const myLocked = lockedChampions(mine).join(',');
  const theirLocked = lockedChampions(theirs).join(',');
  // Keyed on the locked ids, so hovers and timer ticks never recompute the compositions.
  const myAlerts = useMemo(() => teamComposition(idsOf(myLocked), traits).alerts, [myLocked, traits]);
  const theirAlerts = useMemo(() => teamComposition(idsOf(theirLocked), traits).alerts, [theirLocked, traits]);

  return (
    <section className="draft">
      <div className="draft__top">
        <h1 className="draft__title">{t('draft.title')}</h1>
        <QueueText draft={draft} />
        <span className="phase">{t(`draft.phase.${draft.phase}`)}</span>
        <DraftCountdown draft={draft} />
        {draft.pendingActionType !== null && (
          <span className="turn">{t(draft.pendingActionType === 'pick' ? 'draft.yourTurnPick' : 'draft.yourTurnBan')}</span>
        )}
      </div>
      <div className="draft__grid">
        <Team className="team" title={t('draft.myTeam')} rows={mine} bans={draft.bans.ally} alerts={myAlerts} champions={champions} />
        <div className="draft__center">
          {draft.localPlayer.championId !== null ? (
            <SetupPanel
              draft={draft}
              meta={meta}
              champions={champions}
              traits={traits}
              flashKey={props.settings.flashKey}
              onFlashKey={props.onFlashKey}
            />
          ) : (
            <AssistantPanel
              draft={draft}
              meta={meta}
              champions={champions}
              traits={traits}
              pickable={props.pickable}
              tier={props.tier}
              profile={props.profile}
              metaVsPool={props.settings.metaVsPool}
            />
          )}
        </div>
        <Team
          className="team team--enemy"
          title={t('draft.enemyTeam')}
          rows={theirs}
          bans={draft.bans.enemy}
          alerts={theirAlerts}
          champions={champions}
        />
      </div>
    </section>
  );
}

function idsOf(joined: string): number[] {
  return joined === '' ? [] : joined.split(',').map(Number);
}

function QueueText({ draft }: { readonly draft: Draft }) {
  const { t } = useI18n();
  if (draft.isCustomGame) return <span className="muted">{t('draft.customGame')}</span>;
  // A plain number: the queue is an id, not a quantity.
  if (draft.queueId !== null) return <span className="muted">{t('draft.queue', { queue: String(draft.queueId) })}</span>;
  return null;
}

interface TeamProps {
  readonly className: string;
  readonly title: string;
  readonly rows: readonly BoardRow[];
  readonly bans: readonly number[];
  readonly alerts: ReturnType<typeof teamComposition>['alerts'];
  readonly champions: ChampionData;
}

function Team({ className, title, rows, bans, alerts, champions }: TeamProps) {
  const { t } = useI18n();
  return (
    <div className={className}>
      <h2 className="team__title">{title}</h2>
      <ul className="team__list">
        {rows.map((row) => (
          <PlayerRow key={row.key} row={row} champions={champions} />
        ))}
      </ul>
      <BanList title={t('draft.bans')} ids={bans} champions={champions} />
      <CompositionAlerts alerts={alerts} />
    </div>
  );
}
