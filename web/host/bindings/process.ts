// Process facility binding; loaded on first use as a file of its own.
import { invokeCommand } from '../bridge';

/** Asks the host to restart the program. */
export async function relaunch(): Promise<void> {
  await invokeCommand('plugin:process|restart');
}

export async function exit(code = 0): Promise<void> {
  await invokeCommand('plugin:process|exit', { code });
}
