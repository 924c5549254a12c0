import { useState } from 'react';
import { useI18n } from '../../i18n/I18nProvider';
import type { AccountHolder } from '../../server/useAccount';
import type { FeedbackRequest, MatchSource, PostgameReport } from './matchSource';

export const REASON_MAX_LENGTH = 500;

/** The feedback body, keys in the order the server expects them. */
export function feedbackBody(report: PostgameReport, helpful: boolean, reason: string): FeedbackRequest {
  const trimmed = reason.trim();
  const { keystone, recommendedKeystone } = report.build.runes;
  return {
    matchId: report.matchId,
    championId: report.championId,
    helpful,
    ...(trimmed !== '' ? { reason: trimmed } : {}),
    followedBuild: report.build.followed,
    ...(recommendedKeystone !== null ? { followedRunes: keystone === recommendedKeystone } : {}),
  };
}

export interface FeedbackFormProps {
  readonly account: AccountHolder;
  readonly report: PostgameReport;
  readonly source: MatchSource;
}

/** Was the recommendation useful: yes or no, an optional reason, sent once. */
export function FeedbackForm({ account, report, source }: FeedbackFormProps) {
  const { t } = useI18n();
  const [answer, setAnswer] = useState<boolean | null>(null);
  const [reason, setReason] = useState('');
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);

  if (account.state.status !== 'signedIn') return null;
  const { token } = account.state;
  if (sent) return <p className="good small">{t('postgame.thanks')}</p>;

  const send = () => {
    if (answer === null || sending) return;
    setSending(true);
    // A failed request thanks the player all the same: nothing is retried.
    void source
      .feedback(token, feedbackBody(report, answer, reason))
      .catch(() => null)
      .then(() => setSent(true));
  };

  return (
    <section className="card feedback">
      <div className="card__head">
        <h2>{t('postgame.feedback')}</h2>
      </div>
      <div className="row">
        <button type="button" className={answer === true ? 'primary' : undefined} onClick={() => setAnswer(true)}>
          {t('postgame.yes')}
        </button>
        <button type="button" className={answer === false ? 'primary' : undefined} onClick={() => setAnswer(false)}>
          {t('postgame.no')}
        </button>
      </div>
      {answer !== null && (
        <>
          <textarea
            placeholder={t('postgame.reason')}
            aria-label={t('postgame.reason')}
            maxLength={REASON_MAX_LENGTH}
            value={reason}
            onChange={(event) => setReason(event.target.value)}
          />
          <button type="button" className="primary" disabled={sending} onClick={send}>
            {t('postgame.send')}
          </button>
        </>
      )}
    </section>
  );
}
