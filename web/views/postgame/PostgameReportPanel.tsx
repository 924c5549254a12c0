import type { ChampionData } from '../../data/championData';
import { formatClock, formatDecimal, formatPercent } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';
import { CurveChart } from './CurveChart';
import { FeedbackForm } from './FeedbackForm';
import type { MatchSource, PostgameReport } from './matchSource';
import { useStaticData, type StaticNames } from '../../data/staticData';
import { ChampionIcon } from '../draft/ChampionIcon';
import { championText } from '../draft/championLabel';
import { SetupIcon } from '../setup/SetupIcon';

export interface PostgameReportPanelProps {
  readonly report: PostgameReport;
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly source: MatchSource;
}

/** The report with the item and rune names of the champion data's version. */
export function PostgameReportPanel(props: PostgameReportPanelProps) {
  const { locale } = useI18n();
  const statics = useStaticData(props.champions.status === 'ready' ? props.champions.version : null, locale);
  return <PostgameReportBody {...props} names={statics.status === 'ready' ? statics.names : null} />;
}

function ItemGroup({ title, ids, owned, names }: { readonly title: string; readonly ids: readonly number[]; readonly owned: ReadonlySet<number>; readonly names: StaticNames }) {
  return (
    <div>
      <h3>{title}</h3>
      <div className="row">
        {ids.map((id, i) => {
          const icon = <SetupIcon key={i} src={names.itemIcon(id)} title={names.item(id)} />;
          return owned.has(id) ? (
            <span key={i} className="owned">
              {icon}
            </span>
          ) : (
            icon
          );
        })}
      </div>
    </div>
  );
}

const NOTHING_OWNED: ReadonlySet<number> = new Set();

export function PostgameReportBody({ report, account, champions, source, names }: PostgameReportPanelProps & { readonly names: StaticNames | null }) {
  const { t, locale } = useI18n();
  const champion = championText(report.championId, champions);
  const itemName = (id: number) => (names ? names.item(id) : `#${id}`);
  const { build, curves } = report;
  const { keystone, recommendedKeystone } = build.runes;
  return (
    <>
      <section className="card">
        <div className="card__head">
          <ChampionIcon championId={report.championId} champions={champions} />
          <h2 className={report.win ? 'good' : 'bad'}>{t(report.win ? 'postgame.win' : 'postgame.loss')}</h2>
          <span>
            {`${champion} · ${t(`role.${report.role}`)} · ${report.kills}/${report.deaths}/${report.assists} · ${formatClock(report.durationS)}`}
          </span>
        </div>
        <p className="muted small">
          {report.comparison.games > 0
            ? t('postgame.comparison', {
                games: String(report.comparison.games),
                champion,
                tier: t(`web.tier.${report.comparison.tier}`),
              })
            : t('postgame.noComparison')}
        </p>
        <ul className="metrics">
          {report.metrics.map((metric, i) => (
            <li key={i}>
              <div>{t(`postgame.metric.${metric.key}`)}</div>
              <strong>{formatDecimal(metric.value, locale)}</strong>
              {metric.average !== null && (
                <div className="muted small">{t('postgame.average', { value: formatDecimal(metric.average, locale) })}</div>
              )}
              {metric.percentile !== null && (
                <div
                  className="comfort"
                  role="img"
                  aria-label={t('a11y.percentile', { value: formatPercent(metric.percentile, locale) })}
                  title={t('postgame.percentile', { value: formatPercent(metric.percentile, locale) })}
                >
                  <span style={{ width: `${Math.round(metric.percentile * 100)}%` }} />
                </div>
              )}
            </li>
          ))}
        </ul>
      </section>

      <section className="card">
        <div className="card__head">
          <h2>{t('postgame.build')}</h2>
        </div>
        {names && (
          <div className="build-compare">
            <ItemGroup title={t('postgame.yourBuild')} ids={build.actual} owned={new Set(build.matched)} names={names} />
            <ItemGroup title={t('postgame.recommended')} ids={build.recommended} owned={NOTHING_OWNED} names={names} />
          </div>
        )}
        {build.recommended.length > 0 && (
          <p className="small">{t('postgame.followed', { value: formatPercent(build.followed, locale) })}</p>
        )}
        <ul className="reasons">
          {build.alternatives.map((alternative, i) => (
            <li key={i}>
              {t('postgame.alternative', {
                item: itemName(alternative.itemId),
                winrate: formatPercent(alternative.winrate, locale),
                games: String(alternative.games),
              })}
            </li>
          ))}
          {keystone !== null && recommendedKeystone !== null && names && (
            <li>{t('postgame.keystone', { actual: names.rune(keystone), recommended: names.rune(recommendedKeystone) })}</li>
          )}
        </ul>
      </section>

      <section className="card">
        <div className="card__head">
          <h2>{t('postgame.curves')}</h2>
        </div>
        <div className="row charts">
          <CurveChart title={t('postgame.gold')} minutes={curves.minutes} mine={curves.gold} theirs={curves.opponentGold} />
          <CurveChart title="CS" minutes={curves.minutes} mine={curves.cs} theirs={curves.opponentCs} />
        </div>
      </section>

      {report.moments.length > 0 && (
        <section className="card">
          <div className="card__head">
            <h2>{t('postgame.moments')}</h2>
          </div>
          <ul className="moments">
            {report.moments.map((moment, i) => {
              const detail =
                typeof moment.detail === 'number' ? itemName(moment.detail) : (moment.detail ?? '');
              return (
                <li key={i}>
                  <span className="muted small">{formatClock(moment.atS)}</span> {t(`postgame.moment.${moment.kind}`, { detail })}
                </li>
              );
            })}
          </ul>
        </section>
      )}

      {/* A report shown anew gets a fresh form. */}
      <FeedbackForm key={report.matchId} account={account} report={report} source={source} />
    </>
  );
}
