// The post-game chunk: both views share one load.
export { PostgameView, type PostgameViewProps } from './PostgameView';
export { HistoryView, type HistoryViewProps } from './HistoryView';
