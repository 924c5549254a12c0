// The session token in the native host's credential store. Outside the host nothing is stored:
// the token then lives only in the account state.
import { z } from 'zod';
import { isInsideHost } from '../host/bridge';
import { sessionClear, sessionLoad, sessionStore as storeToken } from '../host/commands';

const storedToken = z.string().nullable();

export const sessionStore = {
  /** The stored token, or null when none is stored, the host fails, or the page runs in a browser. */
  async load(): Promise<string | null> {
    if (!isInsideHost()) return null;
    try {
      const answer = storedToken.safeParse(await sessionLoad());
      return answer.success ? answer.data : null;
    } catch {
      return null;
    }
  },
  /** Fails when the host refuses the token or cannot write it. */
  async save(token: string): Promise<void> {
    await storeToken(token);
  },
  async clear(): Promise<void> {
    try {
      await sessionClear();
    } catch {
      // A credential that cannot be deleted still leaves the page signed out.
    }
  },
};
