import type { ClientState, ClientView, Draft } from './clientLink';

/** The player's own choice of screen; "auto" follows the client. */
export type ScreenChoice =
  | { readonly kind: 'auto' }
  | { readonly kind: 'history' }
  | { readonly kind: 'postgame'; readonly matchId: string };

/** Facts that outlive one screen; never cleared while the page lives. */
export interface DraftMemory {
  readonly lastDraft: Draft | null;
  readonly gameStartedAt: number | null;
}

export const AUTO: ScreenChoice = { kind: 'auto' };
export const EMPTY_DRAFT_MEMORY: DraftMemory = { lastDraft: null, gameStartedAt: null };

/** What the main area shows; texts are catalogue keys. */
export type Screen =
  | { readonly kind: 'history' }
  | { readonly kind: 'postgame'; readonly matchId: string }
  | { readonly kind: 'home'; readonly title: string; readonly body: string }
  | { readonly kind: 'draft'; readonly draft: Draft }
  | { readonly kind: 'status'; readonly title: string; readonly body: string }
  | { readonly kind: 'game' }
  | { readonly kind: 'postgameAuto' };

/** First matching rule wins; the player's choice beats every client state. */
export function chooseScreen(choice: ScreenChoice, client: Pick<ClientState, 'connection' | 'view' | 'draft'>): Screen {
  if (choice.kind === 'history') return { kind: 'history' };
  if (choice.kind === 'postgame') return { kind: 'postgame', matchId: choice.matchId };
  const { connection, view, draft } = client;
  if (connection.status === 'searching') return { kind: 'home', title: 'app.name', body: 'connection.searching' };
  if (connection.status === 'unsupported') {
    return { kind: 'home', title: 'app.name', body: `connection.unsupported.${connection.reason}` };
  }
  switch (view) {
    case 'draft':
      return draft ? { kind: 'draft', draft } : { kind: 'status', title: 'draft.title', body: 'draft.waiting' };
    case 'loading':
    case 'in_game':
      return { kind: 'game' };
    case 'post_game':
      return { kind: 'postgameAuto' };
    case 'reconnecting':
      return { kind: 'status', title: 'view.reconnecting.title', body: 'view.reconnecting.body' };
    default:
      return { kind: 'home', title: `view.${view}.title`, body: `view.${view}.body` };
  }
}

/** The screen choice, the draft memory and what the upkeep last saw. */
export interface ScreenMemory {
  readonly choice: ScreenChoice;
  readonly draftMemory: DraftMemory;
  readonly previousView: ClientView;
  readonly seenDraft: Draft | null;
}

export function initialScreenMemory(view: ClientView, draft: Draft | null): ScreenMemory {
  return { choice: AUTO, draftMemory: EMPTY_DRAFT_MEMORY, previousView: view, seenDraft: draft };
}

/**
 * Brings the memory up to the current view and draft. Only the view seen last
 * time counts, so several phase events folded between two runs act as one change.
 */
export function upkeepScreenMemory(memory: ScreenMemory, view: ClientView, draft: Draft | null, now: number): ScreenMemory {
  if (view === memory.previousView && draft === memory.seenDraft) return memory;
  const previous = memory.previousView;
  let { choice, draftMemory } = memory;
  if (view !== previous) {
    choice = AUTO;
    if (view === 'loading') {
      draftMemory = { ...draftMemory, gameStartedAt: now };
    } else if (view === 'in_game' && previous === 'draft' && draftMemory.gameStartedAt === null) {
      draftMemory = { ...draftMemory, gameStartedAt: now };
    }
  }
  if (view === 'draft' && draft && draft.localPlayer.championId !== null && draft !== draftMemory.lastDraft) {
    draftMemory = { ...draftMemory, lastDraft: draft };
  }
  return { choice, draftMemory, previousView: view, seenDraft: draft };
}
