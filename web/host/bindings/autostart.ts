// Autostart facility binding; loaded on first use as a file of its own.
import { invokeCommand } from '../bridge';

export function isEnabled(): Promise<boolean> {
  return invokeCommand<boolean>('plugin:autostart|is_enabled');
}

export async function enable(): Promise<void> {
  await invokeCommand('plugin:autostart|enable');
}

export async function disable(): Promise<void> {
  await invokeCommand('plugin:autostart|disable');
}
