import { toEngineProfile, type EngineProfile } from '../../engine';
import type { Profile } from '../../server/records';

/** The signed-in player's profile as the engine reads it; null when nobody is signed in. */
export function engineProfileOf(profile: Profile | null): EngineProfile | null {
  return profile === null ? null : toEngineProfile(profile);
}
