import { useEffect, useState } from 'react';
import { z } from 'zod';
import { invokeCommand, isInsideHost } from '../../host/bridge';

export const OWNED_ITEMS_POLL_MS = 10_000;

// The host answers null while no game answers, else the item ids in the game's order.
const ownedItemsAnswer = z.array(z.number().int().positive()).nullable();

/**
 * The player's items in the running game, asked of the host at once and then every 10 s while the
 * screen is shown. Null while no game answers; a failed or unreadable answer keeps the last one.
 * Outside the host nothing is asked and the value stays null.
 */
export function useOwnedItems(): readonly number[] | null {
  const [owned, setOwned] = useState<readonly number[] | null>(null);

  useEffect(() => {
    if (!isInsideHost()) return;
    let live = true;
    const ask = () => {
      invokeCommand<unknown>('live_own_items').then(
        (answer) => {
          const parsed = ownedItemsAnswer.safeParse(answer);
          if (live && parsed.success) setOwned(parsed.data);
        },
        () => {
          // "client_error": the game's data service hiccupped; the screen keeps its face.
        },
      );
    };
    ask();
    const timer = setInterval(ask, OWNED_ITEMS_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  return owned;
}
