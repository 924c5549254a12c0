// The Flash key kept in local storage, so that it holds before any sign-in and across restarts.
// (The language and the close-to-tray switch keep their own keys beside their owners.)
import type { FlashKey } from './records';

export const FLASH_KEY_STORAGE_KEY = 'larkspiral.flashKey';

/** "F" only when exactly "F" is stored; anything else, or no storage, reads as "D". */
export function readFlashKey(): FlashKey {
  try {
    return globalThis.localStorage?.getItem(FLASH_KEY_STORAGE_KEY) === 'F' ? 'F' : 'D';
  } catch {
    return 'D';
  }
}

export function writeFlashKey(key: FlashKey): void {
  try {
    globalThis.localStorage?.setItem(FLASH_KEY_STORAGE_KEY, key);
  } catch {
    // Storage refused: the key then lasts for this session only.
  }
}
