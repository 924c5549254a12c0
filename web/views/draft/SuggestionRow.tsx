import type { ChampionData } from '../../data/championData';
import type { BanSuggestion, Confidence, Reason, Suggestion } from '../../engine';
import { formatDelta, formatPercent } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import { ChampionIcon } from './ChampionIcon';
import { championText } from './championLabel';
import { Reasons } from './Reasons';

const CONFIDENCE_MARKS: Readonly<Record<Confidence, string>> = {
  high: '●',
  medium: '◐',
  low: '○',
  insufficient: '–',
};

interface RowProps {
  readonly champions: ChampionData;
  readonly reasonText: (reason: Reason) => string;
}

/** One suggested pick: name, win rate, lane advantage, confidence mark and reasons. */
export function SuggestionRow({ suggestion, champions, reasonText }: RowProps & { readonly suggestion: Suggestion }) {
  const { t, locale } = useI18n();
  const delta = suggestion.deltaVsLane;
  return (
    <li className="suggestion">
      <ChampionIcon championId={suggestion.championId} champions={champions} />
      <div className="suggestion__body">
        <div className="suggestion__head">
          <strong>{championText(suggestion.championId, champions)}</strong>
          <span className="suggestion__wr">{formatPercent(suggestion.winrate, locale)}</span>
          {delta !== null && <span className={delta >= 0 ? 'good' : 'bad'}>{formatDelta(delta, locale)}</span>}
          <span
            className={`conf conf--${suggestion.confidence}`}
            title={t(`web.confidence.${suggestion.confidence}`)}
          >
            {CONFIDENCE_MARKS[suggestion.confidence]}
          </span>
        </div>
        <Reasons reasons={suggestion.reasons} reasonText={reasonText} />
      </div>
    </li>
  );
}

/** One suggested ban: the champion and why. */
export function BanRow({ ban, champions, reasonText }: RowProps & { readonly ban: BanSuggestion }) {
  return (
    <li className="suggestion">
      <ChampionIcon championId={ban.championId} champions={champions} />
      <div className="suggestion__body">
        <div className="suggestion__head">
          <strong>{championText(ban.championId, champions)}</strong>
        </div>
        <Reasons reasons={ban.reasons} reasonText={reasonText} />
      </div>
    </li>
  );
}
