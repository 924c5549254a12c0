// Stand-in for the draft board capability (teams, bans, countdown, assistant and
// setup panels). It shows the heading and the client's phase, nothing computed.
import type { ChampionData } from '../../data/championData';
import { useI18n } from '../../i18n/I18nProvider';
import type { Profile, Settings, TierBucket } from '../../server/records';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';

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

export function DraftView({ draft }: DraftViewProps) {
  const { t } = useI18n();
  return (
    <section className="draft" data-placeholder="draft-board">
      <div className="draft__top">
        <h1 className="draft__title">{t('draft.title')}</h1>
        <span className="phase">{t(`draft.phase.${draft.phase}`)}</span>
      </div>
    </section>
  );
}
