import { useMemo, useState } from 'react';
import type { ChampionData } from '../../data/championData';
import { recommendDraft, type DraftRecommendation, type Suggestion } from '../../engine';
import { formatPercent } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import type { Profile, TierBucket } from '../../server/records';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';
import { championText } from './championLabel';
import { engineProfileOf } from './engineProfile';
import { BanRow, SuggestionRow } from './SuggestionRow';
import { useReasonText } from './useReasonText';

export interface AssistantPanelProps {
  readonly draft: Draft;
  readonly meta: BundleState;
  readonly champions: ChampionData;
  readonly traits: TraitsMap;
  readonly pickable: readonly number[] | null;
  readonly tier: TierBucket;
  readonly profile: Profile | null;
  readonly metaVsPool: number;
}

export const ASSISTANT_TABS = ['counters', 'safe', 'pool', 'bans'] as const;
export type AssistantTab = (typeof ASSISTANT_TABS)[number];

const TAB_LABELS: Readonly<Record<AssistantTab, string>> = {
  counters: 'assistant.counters',
  safe: 'assistant.safe',
  pool: 'assistant.pool',
  bans: 'assistant.bans',
};

const EMPTY_TEXTS: Readonly<Record<Exclude<AssistantTab, 'bans'>, string>> = {
  counters: 'assistant.countersEmpty',
  safe: 'assistant.empty',
  pool: 'assistant.poolEmpty',
};

/** The draft engine's suggestions while the player's champion is not locked. */
export function AssistantPanel(props: AssistantPanelProps) {
  const { t } = useI18n();
  const { meta } = props;
  if (meta.status === 'loading') return <p className="muted">{t('assistant.loading')}</p>;
  if (meta.status === 'unavailable') return <p className="muted">{t('assistant.noData')}</p>;
  return <Assistant {...props} bundle={meta} />;
}

type LoadedBundle = Extract<BundleState, { readonly data: unknown }>;

function Assistant(props: AssistantPanelProps & { readonly bundle: LoadedBundle }) {
  const { draft, traits, pickable, profile, metaVsPool, champions, bundle, tier } = props;
  const data = bundle.data;
  const { t, locale } = useI18n();
  // Chosen once, when the panel appears; later turns leave the player's tab alone.
  const [tab, setTab] = useState<AssistantTab>(() => (draft.pendingActionType === 'ban' ? 'bans' : 'counters'));
  const recommendation = useMemo(
    () =>
      recommendDraft(draft, data, {
        traits,
        available: pickable === null ? null : new Set(pickable),
        profile: engineProfileOf(profile),
        metaVsPool,
      }),
    [draft, data, traits, pickable, profile, metaVsPool],
  );
  const reasonText = useReasonText(null, champions);
  const lane = recommendation.laneOpponent;

  return (
    <div className="assistant">
      <p className="assistant__meta muted">
        {bundle.status === 'offline'
          ? t('assistant.offline', { patch: bundle.publicPatch })
          : t('assistant.patch', { patch: bundle.publicPatch, tier: t(`web.tier.${tier}`) })}
      </p>
      {lane !== null && (
        <p className="assistant__lane">
          {t('assistant.laneOpponent', {
            champion: championText(lane.championId, champions),
            probability: formatPercent(lane.probability, locale),
          })}
        </p>
      )}
      {recommendation.meta.lastPick && <p className="banner">{t('assistant.lastPick')}</p>}
      {recommendation.meta.autofill && <p className="banner">{t('assistant.autofill')}</p>}
      <div className="tabs" role="tablist">
        {ASSISTANT_TABS.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={tab === name}
            className={tab === name ? 'active' : undefined}
            onClick={() => setTab(name)}
          >
            {t(TAB_LABELS[name])}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        <TabContent tab={tab} recommendation={recommendation} champions={champions} reasonText={reasonText} />
      </div>
      <p className="muted small">{t('assistant.choiceIsYours')}</p>
    </div>
  );
}

interface TabContentProps {
  readonly tab: AssistantTab;
  readonly recommendation: DraftRecommendation;
  readonly champions: ChampionData;
  readonly reasonText: ReturnType<typeof useReasonText>;
}

function TabContent({ tab, recommendation, champions, reasonText }: TabContentProps) {
  const { t } = useI18n();
  if (tab === 'bans') {
    if (recommendation.bans.length === 0) return <p className="muted">{t('assistant.empty')}</p>;
    return (
      <ul className="suggestions">
        {recommendation.bans.map((ban) => (
          <BanRow key={ban.championId} ban={ban} champions={champions} reasonText={reasonText} />
        ))}
      </ul>
    );
  }
  const list: readonly Suggestion[] = recommendation.lists[tab];
  if (list.length === 0) return <p className="muted">{t(EMPTY_TEXTS[tab])}</p>;
  return (
    <ul className="suggestions">
      {list.map((suggestion) => (
        <SuggestionRow key={suggestion.championId} suggestion={suggestion} champions={champions} reasonText={reasonText} />
      ))}
    </ul>
  );
}
