import type { StaticNames } from '../../data/staticData';
import { spellDisplayOrder, type Reason, type SpellChoice } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import { Reasons } from '../draft/Reasons';
import { SetupIcon } from './SetupIcon';

export type FlashKey = 'D' | 'F';
const KEYS: readonly FlashKey[] = ['D', 'F'];

export interface SpellBlockProps {
  readonly spells: SpellChoice;
  readonly names: StaticNames;
  readonly flashKey: FlashKey;
  readonly onFlashKey: (key: FlashKey) => void;
  readonly reasonText: (reason: Reason) => string;
}

/** The two spells on the player's keys; Flash sits on the key the player chose. */
export function SpellBlock({ spells, names, flashKey, onFlashKey, reasonText }: SpellBlockProps) {
  const { t } = useI18n();
  const pair = spells.vsOpponent ?? spells.standard;
  const ordered = spellDisplayOrder(pair.spellIds, flashKey);
  return (
    <div className="setup-block">
      <h3>{t('setup.spells')}</h3>
      <div className="row">
        {ordered.map((id, i) => (
          <span className="spell" key={KEYS[i]}>
            <kbd>{KEYS[i]}</kbd>
            <SetupIcon src={names.spellIcon(id)} title={names.spell(id)} />
            <span>{names.spell(id)}</span>
          </span>
        ))}
        <label className="small muted flash-key">
          {t('setup.flashOn', { key: '' })}
          <select value={flashKey} onChange={(event) => onFlashKey(event.target.value === 'D' ? 'D' : 'F')}>
            {KEYS.map((key) => (
              <option key={key} value={key}>
                {key}
              </option>
            ))}
          </select>
        </label>
      </div>
      <Reasons reasons={pair.reasons} reasonText={reasonText} />
      <p className="muted small">{t('setup.spellsManual')}</p>
    </div>
  );
}
