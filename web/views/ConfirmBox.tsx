import { useEffect, useRef, type ReactNode } from 'react';

/**
 * A question the player must answer (class "confirm", an alert dialog). When it opens it scrolls
 * into view and its first button takes the focus, so that a small window or a player on the
 * keyboard meets it at once; a button marked `data-initial-focus` takes the focus instead.
 */
export function ConfirmBox({ labelledBy, children }: { readonly labelledBy?: string; readonly children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    element.scrollIntoView?.({ block: 'nearest' });
    const target = element.querySelector<HTMLElement>('[data-initial-focus]') ?? element.querySelector<HTMLElement>('button');
    target?.focus({ preventScroll: true });
  }, []);
  return (
    <div ref={box} className="confirm" role="alertdialog" aria-labelledby={labelledBy}>
      {children}
    </div>
  );
}
