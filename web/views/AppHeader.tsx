import type { ChampionData } from '../data/championData';
import { useI18n } from '../i18n/I18nProvider';
import { platformLabel, type ClientState } from './clientLink';

export function AppHeader({ client, champions }: { readonly client: ClientState; readonly champions: ChampionData }) {
  const { t } = useI18n();
  const { connection } = client;
  let badge;
  if (connection.status === 'connected') {
    badge = (
      <span className="badge badge--ok" role="status">
        {t('connection.connected', { platform: platformLabel(connection.platform) })}
      </span>
    );
  } else if (connection.status === 'unsupported') {
    badge = (
      <span className="badge badge--warn" role="status">
        {t(`connection.unsupported.${connection.reason}`)}
      </span>
    );
  } else {
    badge = (
      <span className="badge" role="status">
        {t('connection.searchingDetail')}
      </span>
    );
  }
  const patch =
    champions.status === 'ready'
      ? t('staticData.patch', { patch: champions.patch })
      : t(champions.status === 'loading' ? 'staticData.loading' : 'staticData.error');
  return (
    <header className="header">
      <span className="brand">{t('app.name')}</span>
      {badge}
      <span className="header__patch">{patch}</span>
    </header>
  );
}
