import { isInsideHost, listenToEvent } from './bridge';
import { lcuReplay } from './commands';

export const LCU_EVENT = 'lcu-event';

/**
 * Subscribes to "lcu-event" and, without waiting for the subscription, asks for the replay.
 * Every payload, live or replayed, goes to `fold` in the order it reaches the page. Returns the
 * teardown: later deliveries and a late replay answer are ignored, and the subscription is
 * released once the host has confirmed it. Outside the host nothing is subscribed or asked.
 */
export function startClientStream(fold: (payload: unknown) => void): () => void {
  if (!isInsideHost()) return () => {};
  let active = true;

  const subscription = listenToEvent(LCU_EVENT, (delivery) => {
    if (active) fold(delivery?.payload);
  });
  // A refused subscription leaves the state to the replay alone.
  subscription.catch(() => {});

  lcuReplay().then(
    (events) => {
      if (!active || !Array.isArray(events)) return;
      for (const event of events) fold(event);
    },
    () => {},
  );

  return () => {
    active = false;
    subscription.then(
      (release) => release().catch(() => {}),
      () => {},
    );
  };
}
