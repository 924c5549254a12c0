import { useMemo } from 'react';
import type { ChampionData } from '../../data/championData';
import { useStaticData, type GameStaticData, type StaticNames } from '../../data/staticData';
import { buildSetup, buildSetupInput, type Setup, type SetupInput } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { StatsIndex, TraitsMap } from '../engineLink';

const STATIC_DATA_FAILED: GameStaticData = { status: 'error' };

export interface SetupState {
  readonly data: StatsIndex | null;
  readonly statics: GameStaticData;
  readonly names: StaticNames | null;
  readonly input: SetupInput | null;
  readonly setup: Setup | null;
}

/** The locked champion's setup, computed from the bundle, the static data and the traits. */
export function useSetup(draft: Draft | null, meta: BundleState, champions: ChampionData, traits: TraitsMap): SetupState {
  const { locale } = useI18n();
  const data = meta.status === 'ready' || meta.status === 'offline' ? meta.data : null;
  const loaded = useStaticData(champions.status === 'ready' ? champions.version : null, locale);
  // Without champion data no static data is ever asked for: that is a failure, not a wait.
  const statics: GameStaticData = champions.status === 'error' ? STATIC_DATA_FAILED : loaded;
  const fresh = useMemo(() => (draft !== null && data !== null ? buildSetupInput(draft, data) : null), [draft, data]);
  // Each champ-select event gives a new draft and so a new input record; an input of the same
  // content keeps the earlier record, so the setup is only rebuilt when the question changes.
  const freshKey = JSON.stringify(fresh);
  const input = useMemo(() => fresh, [freshKey]);
  const setup = useMemo(
    () =>
      data !== null && input !== null && statics.status === 'ready'
        ? buildSetup(data, input, { staticData: statics.data, traits })
        : null,
    [data, input, statics, traits],
  );
  return { data, statics, names: statics.status === 'ready' ? statics.names : null, input, setup };
}
