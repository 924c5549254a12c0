import { useI18n } from '../../i18n/I18nProvider';

const WIDTH = 320;
const HEIGHT = 120;

/** One series as an SVG path over the shared scale: "M x,y L x,y ...". */
export function curvePath(minutes: readonly number[], values: readonly number[], peak: number, lastMinute: number): string {
  return values
    .map((value, i) => {
      const x = ((minutes[i] ?? i) / lastMinute) * WIDTH;
      const y = HEIGHT - (value / peak) * HEIGHT;
      return `${i === 0 ? 'M' : 'L'}${x},${y}`;
    })
    .join(' ');
}

export interface CurveChartProps {
  readonly title: string;
  readonly minutes: readonly number[];
  readonly mine: readonly number[];
  readonly theirs: readonly number[] | null;
}

/** The player's series against the lane opponent's, on one scale. */
export function CurveChart({ title, minutes, mine, theirs }: CurveChartProps) {
  const { t } = useI18n();
  const peak = Math.max(1, ...mine, ...(theirs ?? []));
  const lastMinute = Math.max(1, minutes[minutes.length - 1] ?? 1);
  return (
    <figure className="chart">
      <svg viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={title}>
        {theirs && <path className="chart__theirs" d={curvePath(minutes, theirs, peak, lastMinute)} />}
        <path className="chart__mine" d={curvePath(minutes, mine, peak, lastMinute)} />
      </svg>
      <div className="chart__legend small muted">
        <span className="chart__key chart__key--mine" /> {t('postgame.you')}
        {theirs && (
          <>
            {' '}
            <span className="chart__key chart__key--theirs" /> {t('postgame.opponent')}
          </>
        )}
      </div>
      <figcaption className="small muted">{title}</figcaption>
    </figure>
  );
}
