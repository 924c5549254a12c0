import { toEngineProfile, type EngineProfile, type ProfileSource } from '../../engine';
import type { Profile } from '../../server/records';

/** The signed-in player's profile as the engine reads it; null when nobody is signed in. */
export function engineProfileOf(profile: Profile | null): EngineProfile | null {
  // The server's validated profile carries the roles and pool the engine reads.
  return profile === null ? null : toEngineProfile(profile as unknown as ProfileSource);
}
