// Fetches that send the page's server requests to a fake product server instead of the
// built-in base address, for unit tests.
import { SERVER_BASE } from '../server/api';
import type { FakeProductServer } from './fake-product-server';

/** A fetch for `vi.stubGlobal('fetch', …)` that answers the server's base address from `server`. */
export function fetchThrough(server: FakeProductServer): typeof fetch {
  const realFetch = globalThis.fetch;
  return (input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    return realFetch(url.startsWith(SERVER_BASE) ? server.origin + url.slice(SERVER_BASE.length) : url, init);
  };
}

/** Like `fetchThrough`, answering in this process with no socket (for tests on fake timers). */
export function fetchInProcess(server: FakeProductServer): typeof fetch {
  const realFetch = globalThis.fetch;
  return (input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    return url.startsWith(SERVER_BASE) ? server.fetch(url, init) : realFetch(input, init);
  };
}
