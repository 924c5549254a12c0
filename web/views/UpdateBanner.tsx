import type { Updater } from '../host/shellServices';
import { useI18n } from '../i18n/I18nProvider';

export function UpdateBanner({ updater }: { readonly updater: Updater }) {
  const { t } = useI18n();
  const { state } = updater;
  if (state.kind === 'none') return null;
  return (
    <div className="update" role="status">
      {state.kind === 'available' ? (
        <>
          {t('update.available', { version: state.version })}{' '}
          <button type="button" className="primary" onClick={updater.install}>
            {t('update.install')}
          </button>
        </>
      ) : (
        t(state.kind === 'installing' ? 'update.installing' : 'update.error')
      )}
    </div>
  );
}
