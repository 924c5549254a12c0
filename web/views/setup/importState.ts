/** Where one import button stands; a rune import may wait for the player's consent to overwrite. */
export type ImportState =
  | { readonly kind: 'idle' }
  | { readonly kind: 'busy' }
  | { readonly kind: 'done'; readonly text: string }
  | { readonly kind: 'error'; readonly text: string }
  | { readonly kind: 'confirm'; readonly pageId: number; readonly pageName: string };

export type ItemImportState = Exclude<ImportState, { readonly kind: 'confirm' }>;

export const IDLE = { kind: 'idle' } as const satisfies ItemImportState;
