import { useCallback } from 'react';
import type { ChampionData } from '../../data/championData';
import type { StaticNames } from '../../data/staticData';
import { formatReason, type Reason } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import { championText } from './championLabel';

/**
 * Reasons as sentences in the interface language. Champion names come from the champion data;
 * item, rune and spell names only once the static data is loaded (else "#" and the id).
 */
export function useReasonText(names: StaticNames | null, champions: ChampionData): (reason: Reason) => string {
  const { t, locale } = useI18n();
  return useCallback(
    (reason: Reason) =>
      formatReason(reason, {
        locale,
        t,
        championName: (id) => championText(id, champions),
        ...(names ? { itemName: names.item, runeName: names.rune, spellName: names.spell } : {}),
      }),
    [t, locale, names, champions],
  );
}
