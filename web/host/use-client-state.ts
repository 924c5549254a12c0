import { useEffect, useState } from 'react';
import { INITIAL_CLIENT_STATE, reduceLcuEvent, type ClientState } from './client-state';
import { startClientStream } from './client-stream';

/** The interface's one view of the League client, fed by the host's event stream. */
export function useClientState(): ClientState {
  const [state, setState] = useState<ClientState>(INITIAL_CLIENT_STATE);
  useEffect(
    () =>
      startClientStream((event) => {
        // The receive time is taken at delivery, not when React runs the update.
        const now = Date.now();
        setState((current) => reduceLcuEvent(current, { event, now }));
      }),
    [],
  );
  return state;
}
