import { normalizeDraft, type Draft } from './draft';
import { parseLcuEvent, type ChampSelectSnapshot } from './events';
import { regionToPlatform, type Platform, type UnsupportedReason } from './platform';

export type ConnectionState =
  | { status: 'searching' }
  | { status: 'connected'; platform: Platform }
  | { status: 'unsupported'; reason: UnsupportedReason };

export const CLIENT_VIEWS = ['home', 'queue', 'draft', 'loading', 'in_game', 'reconnecting', 'post_game'] as const;
export type ClientView = (typeof CLIENT_VIEWS)[number];

export interface ClientState {
  connection: ConnectionState;
  view: ClientView;
  gameflowPhase: string | null;
  queueId: number | null;
  isCustomGame: boolean;
  snapshot: ChampSelectSnapshot | null;
  /** Present only in the view "draft" with a snapshot. */
  draft: Draft | null;
  /** When the last champ-select event arrived, milliseconds since the Unix epoch. */
  snapshotReceivedAt: number;
  /** Null stands for no list; an empty list is never stored. */
  pickableChampionIds: number[] | null;
}

export const INITIAL_CLIENT_STATE: ClientState = Object.freeze({
  connection: Object.freeze({ status: 'searching' }) as ConnectionState,
  view: 'home',
  gameflowPhase: null,
  queueId: null,
  isCustomGame: false,
  snapshot: null,
  draft: null,
  snapshotReceivedAt: 0,
  pickableChampionIds: null,
}) as ClientState;

const PHASE_VIEWS: Readonly<Record<string, ClientView>> = {
  None: 'home',
  Lobby: 'home',
  Matchmaking: 'queue',
  ReadyCheck: 'queue',
  CheckedIntoTournament: 'queue',
  ChampSelect: 'draft',
  GameStart: 'loading',
  InProgress: 'in_game',
  Reconnect: 'reconnecting',
  WaitingForStats: 'post_game',
  PreEndOfGame: 'post_game',
  EndOfGame: 'post_game',
};

export function phaseToView(phase: string): ClientView {
  return Object.hasOwn(PHASE_VIEWS, phase) ? (PHASE_VIEWS[phase] as ClientView) : 'home';
}

export function recomputeDraft(state: ClientState): ClientState {
  const draft =
    state.view === 'draft' && state.snapshot !== null
      ? normalizeDraft(state.snapshot, { queueId: state.queueId, receivedAt: state.snapshotReceivedAt })
      : null;
  return { ...state, draft };
}

export interface EventArrival {
  /** The raw payload as the host sent it. */
  event: unknown;
  /** Receive time, milliseconds since the Unix epoch. */
  now: number;
}

/** Folds one host event into the state; a payload that fails validation leaves it unchanged. */
export function reduceLcuEvent(state: ClientState, { event, now }: EventArrival): ClientState {
  const parsed = parseLcuEvent(event);
  if (!parsed) return state;
  switch (parsed.kind) {
    case 'status': {
      if (parsed.status !== 'connected') return INITIAL_CLIENT_STATE;
      const region = regionToPlatform(parsed.region);
      const connection: ConnectionState = region.supported
        ? { status: 'connected', platform: region.platform }
        : { status: 'unsupported', reason: region.reason };
      return { ...state, connection };
    }
    case 'gameflowPhase': {
      const view = phaseToView(parsed.phase);
      // The champ-select data only survives into a view that still belongs to that draft.
      const keep = view === 'draft' || view === 'reconnecting';
      return recomputeDraft({
        ...state,
        gameflowPhase: parsed.phase,
        view,
        snapshot: keep ? state.snapshot : null,
        pickableChampionIds: keep ? state.pickableChampionIds : null,
      });
    }
    case 'gameflowSession':
      return recomputeDraft({ ...state, queueId: parsed.queueId, isCustomGame: parsed.isCustomGame });
    case 'champSelect':
      return recomputeDraft({ ...state, snapshot: parsed.snapshot, snapshotReceivedAt: now });
    case 'pickableChampions':
      return { ...state, pickableChampionIds: parsed.ids.length > 0 ? parsed.ids : null };
  }
}
