// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ConfirmBox } from './ConfirmBox';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

it.each([
  ['its first button', false, 'Replace'],
  ['the button marked for it', true, 'Cancel'],
])('scrolls into view when it opens and focuses %s', (_, marked, focused) => {
  const scrolled = vi.fn();
  Element.prototype.scrollIntoView = scrolled;
  const { rerender } = render(
    <ConfirmBox>
      <p>Replace your page?</p>
      <button type="button">Replace</button>
      <button type="button" data-initial-focus={marked || undefined}>
        Cancel
      </button>
    </ConfirmBox>,
  );
  expect(scrolled).toHaveBeenCalledExactlyOnceWith({ block: 'nearest' });
  expect(scrolled.mock.contexts[0]).toBe(document.querySelector('[role="alertdialog"]'));
  expect(document.activeElement?.textContent).toBe(focused);
  // Only when it opens: later renders leave the player's focus alone.
  (document.querySelector('p') as HTMLElement).tabIndex = -1;
  (document.querySelector('p') as HTMLElement).focus();
  rerender(
    <ConfirmBox>
      <p>Replace your page?</p>
      <button type="button">Replace</button>
    </ConfirmBox>,
  );
  expect(scrolled).toHaveBeenCalledTimes(1);
  expect(document.activeElement?.tagName).toBe('P');
});
