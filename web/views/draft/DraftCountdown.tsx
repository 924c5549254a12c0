import { useEffect, useState } from 'react';
import { secondsLeft } from '../../i18n/format';
import type { Draft } from '../clientLink';

/** How often the shown seconds are renewed while the board is on screen. */
export const COUNTDOWN_TICK_MS = 250;

/** Seconds left in the phase, counted down from the snapshot's arrival; "∞" for an infinite timer. */
export function DraftCountdown({ draft }: { readonly draft: Draft }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), COUNTDOWN_TICK_MS);
    return () => clearInterval(timer);
  }, []);
  // The held clock may be up to one tick older than a snapshot that just arrived.
  const seconds = secondsLeft(draft.timerRemainingMs, draft.receivedAt, Math.max(now, draft.receivedAt));
  return <span className="timer">{seconds === null ? '∞' : `${seconds}s`}</span>;
}
