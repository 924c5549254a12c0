import type { Reason, SkillChoice } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';
import { Reasons } from '../draft/Reasons';
import { SkillGrid } from './SkillGrid';

export function SkillBlock({ skills, reasonText }: { readonly skills: SkillChoice; readonly reasonText: (reason: Reason) => string }) {
  const { t } = useI18n();
  const shown = skills.vsOpponent ?? skills.standard;
  const reasons = [...skills.standard.reasons, ...(skills.vsOpponent?.reasons ?? [])];
  return (
    <div className="setup-block">
      <h3>{`${t('setup.skills')} · ${[...shown.max].join(' > ')}`}</h3>
      <SkillGrid order={shown.order} />
      <Reasons reasons={reasons} reasonText={reasonText} />
    </div>
  );
}
