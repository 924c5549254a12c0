import type { StaticNames } from '../../data/staticData';
import type { Reason, RuneChoice, RuneSetup } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import { Reasons } from '../draft/Reasons';
import { SetupIcon } from './SetupIcon';
import { WinrateGames } from './WinrateGames';

export type RuneChoiceKind = 'vsOpponent' | 'standard';

/** The page on screen: the alternative against the lane opponent when chosen and present. */
export function shownRunePage(runes: RuneChoice, choice: RuneChoiceKind): RuneSetup {
  return choice === 'vsOpponent' && runes.vsOpponent !== null ? runes.vsOpponent : runes.standard;
}

export interface RuneDisplayProps {
  readonly runes: RuneChoice;
  readonly names: StaticNames;
  readonly opponentName: string | null;
  readonly choice: RuneChoiceKind;
  readonly onChoice: (choice: RuneChoiceKind) => void;
  readonly reasonText: (reason: Reason) => string;
}

export function RuneDisplay({ runes, names, opponentName, choice, onChoice, reasonText }: RuneDisplayProps) {
  const { t } = useI18n();
  const page = shownRunePage(runes, choice);
  const perk = (i: number) => page.perkIds[i] ?? 0;
  const icon = (id: number, small: boolean) => <SetupIcon src={names.runeIcon(id)} title={names.rune(id)} small={small} />;
  const shard = (id: number) => {
    const key = `setup.shard.${id}`;
    const text = t(key);
    return text === key ? `#${id}` : text;
  };
  const keystone = perk(0);

  return (
    <div className="setup-block">
      <h3>{t('setup.runes')}</h3>
      {runes.vsOpponent !== null && (
        <div className="tabs tabs--small" role="tablist">
          <button
            type="button"
            role="tab"
            aria-selected={choice === 'vsOpponent'}
            className={choice === 'vsOpponent' ? 'active' : undefined}
            onClick={() => onChoice('vsOpponent')}
          >
            {`${t('setup.vsOpponent', { champion: opponentName ?? '?' })} · ${t('setup.recommended')}`}
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={choice === 'standard'}
            className={choice === 'standard' ? 'active' : undefined}
            onClick={() => onChoice('standard')}
          >
            {t('setup.standard')}
          </button>
        </div>
      )}
      <div className="rune-page">
        <div className="rune-tree">
          {icon(page.primaryStyleId, true)}
          <span className="keystone">{icon(keystone, false)}</span>
          {[1, 2, 3].map((i) => (
            <span key={i}>{icon(perk(i), true)}</span>
          ))}
        </div>
        <div className="rune-tree">
          {icon(page.subStyleId, true)}
          {[4, 5].map((i) => (
            <span key={i}>{icon(perk(i), true)}</span>
          ))}
        </div>
        <ul className="shards small muted">
          {[6, 7, 8].map((i) => (
            <li key={i}>{shard(perk(i))}</li>
          ))}
        </ul>
      </div>
      <p className="setup-keystone">
        <strong>{names.rune(keystone)}</strong> <WinrateGames winrate={page.winrate} games={page.games} />
      </p>
      <Reasons reasons={page.reasons} reasonText={reasonText} />
    </div>
  );
}
