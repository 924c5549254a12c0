import type { CompositionAlert } from '../../engine';
import { useI18n } from '../../i18n/I18nProvider';

export function CompositionAlerts({ alerts }: { readonly alerts: readonly CompositionAlert[] }) {
  const { t } = useI18n();
  if (alerts.length === 0) return null;
  return (
    <ul className="alerts">
      {alerts.map((alert) => (
        <li key={alert}>{`⚠ ${t(`alert.${alert}`)}`}</li>
      ))}
    </ul>
  );
}
