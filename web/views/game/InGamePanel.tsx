import type { ChampionData } from '../../data/championData';
import type { Setup } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';
import type { StaticNames } from '../../data/staticData';
import { SetupIcon } from '../setup/SetupIcon';
import { SkillGrid } from '../setup/SkillGrid';
import { useSetup } from '../setup/useSetup';

/** Boots, core items in order, then each situational item: the build shown in game. */
export function buildStrip(setup: Setup): number[] {
  const items = setup.items;
  if (!items) return [];
  return [...(items.boots !== null ? [items.boots] : []), ...items.core, ...items.situational.map((entry) => entry.itemId)];
}

export function InGameBuild({
  setup,
  names,
  owned,
}: {
  readonly setup: Setup;
  readonly names: StaticNames;
  readonly owned: readonly number[];
}) {
  const { t } = useI18n();
  const ownedIds = new Set(owned);
  const skills = setup.skills ? (setup.skills.vsOpponent ?? setup.skills.standard) : null;
  return (
    <>
      <section className="card">
        <div className="card__head">
          <h2>{t('ingame.title')}</h2>
        </div>
        <div className="row build-strip">
          {buildStrip(setup).map((id, i) =>
            ownedIds.has(id) ? (
              <span key={i} className="owned">
                <SetupIcon src={names.itemIcon(id)} title={`${names.item(id)} · ${t('ingame.owned')}`} />
              </span>
            ) : (
              <SetupIcon key={i} src={names.itemIcon(id)} title={names.item(id)} />
            ),
          )}
        </div>
        {skills && <SkillGrid order={skills.order} />}
      </section>
      <p className="muted small">{t('ingame.note')}</p>
    </>
  );
}

export interface InGamePanelProps {
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly draft: Draft | null;
  readonly meta: BundleState;
  readonly traits: TraitsMap;
  readonly owned: readonly number[];
}

/** The build computed in champion select, with the items the player already owns marked. */
export function InGamePanel({ champions, draft, meta, traits, owned }: InGamePanelProps) {
  const { t } = useI18n();
  const { setup, names } = useSetup(draft, meta, champions, traits);
  if (!setup || !names) return <p className="muted">{t('ingame.noSetup')}</p>;
  return <InGameBuild setup={setup} names={names} owned={owned} />;
}
