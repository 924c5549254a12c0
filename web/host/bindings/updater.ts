// Self-updater facility binding; loaded on first use as a file of its own.
import { Channel, invokeCommand } from '../bridge';

/** What the host answers to a check that found an update; `rid` names the host's resource. */
export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

export interface CheckOptions {
  headers?: [string, string][];
}

/** Handle of one update the host found. */
export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | undefined;
  readonly body: string | undefined;
  readonly rawJson: Record<string, unknown>;

  constructor(meta: UpdateMetadata) {
    this.rid = meta.rid;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date ?? undefined;
    this.body = meta.body ?? undefined;
    this.rawJson = meta.rawJson;
  }

  /** Downloads and installs; progress arrives on a channel, dropped unless a handler is given. */
  async downloadAndInstall(onEvent?: (event: unknown) => void): Promise<void> {
    const channel = new Channel<unknown>(onEvent);
    await invokeCommand('plugin:updater|download_and_install', { onEvent: channel, rid: this.rid });
  }

  /** Downloads only; answers the host's resource id of the downloaded bytes. */
  async download(onEvent?: (event: unknown) => void): Promise<number> {
    const channel = new Channel<unknown>(onEvent);
    return invokeCommand<number>('plugin:updater|download', { onEvent: channel, rid: this.rid });
  }

  async install(bytesRid: number): Promise<void> {
    await invokeCommand('plugin:updater|install', { updateRid: this.rid, bytesRid });
  }

  /** Releases the host's handle of this update. */
  async close(): Promise<void> {
    await invokeCommand('plugin:resources|close', { rid: this.rid });
  }
}

export async function check(options: CheckOptions = {}): Promise<Update | null> {
  const meta = await invokeCommand<UpdateMetadata | null>('plugin:updater|check', { headers: options.headers });
  return meta ? new Update(meta) : null;
}
