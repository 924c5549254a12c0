import { useCallback, useState } from 'react';
import type { ClientView, Draft } from './clientLink';
import { initialScreenMemory, upkeepScreenMemory, type DraftMemory, type ScreenChoice } from './screenChoice';

export interface ScreenMemoryHolder {
  readonly choice: ScreenChoice;
  readonly setChoice: (choice: ScreenChoice) => void;
  readonly draftMemory: DraftMemory;
}

/**
 * Holds the screen choice and the draft memory. The upkeep runs while
 * rendering, so a stale choice is never drawn against a new client view.
 */
export function useScreenMemory(view: ClientView, draft: Draft | null, now: () => number = Date.now): ScreenMemoryHolder {
  // The first upkeep compares against "home", the view of the initial client state.
  const [memory, setMemory] = useState(() => initialScreenMemory('home', null));
  const current = upkeepScreenMemory(memory, view, draft, now());
  if (current !== memory) setMemory(current);

  const setChoice = useCallback((choice: ScreenChoice) => setMemory((m) => ({ ...m, choice })), []);
  return { choice: current.choice, setChoice, draftMemory: current.draftMemory };
}
