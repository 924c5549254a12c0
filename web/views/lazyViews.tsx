import { Component, lazy, type ReactNode } from 'react';

// Each chunk is fetched the first time one of its views is shown and kept;
// the two post-game views share one load.
const loadPostgameChunk = () => import('./postgame/index');

export const GameView = lazy(() => import('./game/GameView').then((m) => ({ default: m.GameView })));
export const PostgameView = lazy(() => loadPostgameChunk().then((m) => ({ default: m.PostgameView })));
export const HistoryView = lazy(() => loadPostgameChunk().then((m) => ({ default: m.HistoryView })));

interface BoundaryProps {
  readonly children: ReactNode;
}

/**
 * The chunks are embedded in the program, so a failed fetch means a broken
 * install; the main area then stays empty instead of taking the frame down.
 */
export class ViewErrorBoundary extends Component<BoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}
