// The one place the views take the client link's names from.
export {
  platformLabel,
  useClientState,
  type ClientState,
  type ClientView,
  type ConnectionState,
  type Draft,
  type DraftPhase,
  type Platform,
} from '../host';
