// Typed wrappers of the program's own host commands. Answers are taken as the host sends them;
// failures reject with the host's error value unchanged. In a plain browser no wrapper reaches
// the host: the reads give their empty answer (an empty replay, no token, no identity, no game),
// the writes to the host resolve without effect, the export becomes a browser download, and the
// imports reject with "not_connected" since they need the League client.
import { invokeCommand, isInsideHost } from './bridge';

export const OWN_COMMANDS = [
  'lcu_replay',
  'set_close_to_tray',
  'set_tray_labels',
  'session_load',
  'session_store',
  'session_clear',
  'lcu_local_identity',
  'save_export',
  'lcu_import_runes',
  'lcu_import_items',
  'live_own_items',
] as const;
export type OwnCommand = (typeof OWN_COMMANDS)[number];

export type CommandErrorKind =
  | 'client_error'
  | 'invalid_request'
  | 'not_connected'
  | 'store_error'
  | 'invalid_export'
  | 'no_downloads_folder'
  | 'write_failed';

export interface LocalIdentity {
  puuid: string;
  gameName: string;
  tagLine: string;
}

export interface RunePageRequest {
  championName: string;
  primaryStyleId: number;
  subStyleId: number;
  perkIds: number[];
  /** The page the player agreed to replace; null or absent otherwise. */
  replacePageId?: number | null;
}

export interface ItemBlock {
  name: string;
  itemIds: number[];
}

export interface ItemSetRequest {
  championId: number;
  championName: string;
  blocks: ItemBlock[];
}

export type ImportResult =
  | { status: 'imported'; name: string }
  | { status: 'needsConfirmation'; pageId: number; pageName: string };

/** File name of the export when the browser, not the host, saves it. */
export const BROWSER_EXPORT_NAME = 'larkspiral-export.json';

/** Offers a text made by the page as a browser download. */
export function offerDownload(fileName: string, contents: string, type: string): void {
  const url = URL.createObjectURL(new Blob([contents], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.append(link);
  link.click();
  link.remove();
  // The download has started from the click; the address is no longer needed after this task.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

/** The latest event of each kind, in the order the host recorded them. */
export function lcuReplay(): Promise<unknown[]> {
  if (!isInsideHost()) return Promise.resolve([]);
  return invokeCommand<unknown[]>('lcu_replay');
}

export async function setCloseToTray(enabled: boolean): Promise<void> {
  if (isInsideHost()) await invokeCommand('set_close_to_tray', { enabled });
}

export async function setTrayLabels(show: string, quit: string): Promise<void> {
  if (isInsideHost()) await invokeCommand('set_tray_labels', { show, quit });
}

export function sessionLoad(): Promise<string | null> {
  if (!isInsideHost()) return Promise.resolve(null);
  return invokeCommand<string | null>('session_load');
}

export async function sessionStore(token: string): Promise<void> {
  if (isInsideHost()) await invokeCommand('session_store', { token });
}

export async function sessionClear(): Promise<void> {
  if (isInsideHost()) await invokeCommand('session_clear');
}

export function lcuLocalIdentity(): Promise<LocalIdentity | null> {
  if (!isInsideHost()) return Promise.resolve(null);
  return invokeCommand<LocalIdentity | null>('lcu_local_identity');
}

/** Inside the host: the full path of the written file. Outside: a browser download and its name. */
export function saveExport(contents: string): Promise<string> {
  if (isInsideHost()) return invokeCommand<string>('save_export', { contents });
  try {
    offerDownload(BROWSER_EXPORT_NAME, contents, 'application/json');
    return Promise.resolve(BROWSER_EXPORT_NAME);
  } catch (error) {
    return Promise.reject(error);
  }
}

// The imports need the League client; outside the host that is the same as not being connected.
export function lcuImportRunes(request: RunePageRequest): Promise<ImportResult> {
  if (!isInsideHost()) return Promise.reject<ImportResult>('not_connected');
  return invokeCommand<ImportResult>('lcu_import_runes', { request });
}

export function lcuImportItems(request: ItemSetRequest): Promise<ImportResult> {
  if (!isInsideHost()) return Promise.reject<ImportResult>('not_connected');
  return invokeCommand<ImportResult>('lcu_import_items', { request });
}

/** Null while no game answers; otherwise the player's item ids. */
export function liveOwnItems(): Promise<number[] | null> {
  if (!isInsideHost()) return Promise.resolve(null);
  return invokeCommand<number[] | null>('live_own_items');
}
