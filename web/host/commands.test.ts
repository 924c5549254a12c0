// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fake-host';
import * as commands from './commands';

let host: FakeHost | undefined;
afterEach(() => {
  host?.uninstall();
  host = undefined;
  vi.restoreAllMocks();
});

const rune: commands.RunePageRequest = { championName: 'Ahri', primaryStyleId: 8100, subStyleId: 8300, perkIds: [1, 2, 3, 4, 5, 6, 7, 8, 9], replacePageId: null };
const items: commands.ItemSetRequest = { championId: 103, championName: 'Ahri', blocks: [{ name: 'Start', itemIds: [1056] }] };

// Each own command: how the page calls it, what it sends, and what it gives in a plain browser.
const table: [commands.OwnCommand, () => Promise<unknown>, Record<string, unknown>, 'resolves' | 'rejects', unknown][] = [
  ['lcu_replay', () => commands.lcuReplay(), {}, 'resolves', []],
  ['set_close_to_tray', () => commands.setCloseToTray(true), { enabled: true }, 'resolves', undefined],
  ['set_tray_labels', () => commands.setTrayLabels('Show Larkspiral', 'Quit'), { show: 'Show Larkspiral', quit: 'Quit' }, 'resolves', undefined],
  ['session_load', () => commands.sessionLoad(), {}, 'resolves', null],
  ['session_store', () => commands.sessionStore('t'.repeat(40)), { token: 't'.repeat(40) }, 'resolves', undefined],
  ['session_clear', () => commands.sessionClear(), {}, 'resolves', undefined],
  ['lcu_local_identity', () => commands.lcuLocalIdentity(), {}, 'resolves', null],
  ['save_export', () => commands.saveExport('{"a":1}'), { contents: '{"a":1}' }, 'resolves', 'larkspiral-export.json'],
  ['lcu_import_runes', () => commands.lcuImportRunes(rune), { request: rune }, 'rejects', 'not_connected'],
  ['lcu_import_items', () => commands.lcuImportItems(items), { request: items }, 'rejects', 'not_connected'],
  ['live_own_items', () => commands.liveOwnItems(), {}, 'resolves', null],
];

// Commands whose answer (null) the page has no use for.
const answerless = new Set(['set_close_to_tray', 'set_tray_labels', 'session_store', 'session_clear']);

describe('own commands', () => {
  it('covers the eleven commands', () => {
    expect(table.map((row) => row[0])).toEqual([...commands.OWN_COMMANDS]);
  });

  it.each(table)('%s is sent by name with its arguments and its answer returned', async (cmd, call, args) => {
    host = installFakeHost();
    host.respond(cmd, { answer: cmd });
    await expect(call()).resolves.toEqual(answerless.has(cmd) ? undefined : { answer: cmd });
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([[cmd, args]]);
  });

  it.each(table)('%s sends nothing in a plain browser and gives its stand-in', async (cmd, call, _args, outcome, value) => {
    const post = vi.fn();
    globalThis.__LARK_IPC__ = { key: 'k', post };
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    URL.createObjectURL = vi.fn(() => 'blob:export');
    URL.revokeObjectURL = vi.fn();
    try {
      if (outcome === 'resolves') await expect(call()).resolves.toEqual(value);
      else await expect(call()).rejects.toEqual(value);
      expect(post).not.toHaveBeenCalled();
      expect(click).toHaveBeenCalledTimes(cmd === 'save_export' ? 1 : 0);
    } finally {
      delete globalThis.__LARK_IPC__;
    }
  });

  it('offers the browser export as a JSON download named larkspiral-export.json', async () => {
    let link: HTMLAnchorElement | undefined;
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      link = this;
    });
    let blob: Blob | undefined;
    URL.createObjectURL = vi.fn((b: Blob) => {
      blob = b;
      return 'blob:export';
    });
    URL.revokeObjectURL = vi.fn();
    await commands.saveExport('{"matches":[]}');
    expect([link?.download, link?.getAttribute('href'), blob?.type, await blob?.text()]).toEqual([
      'larkspiral-export.json', 'blob:export', 'application/json', '{"matches":[]}',
    ]);
    expect(document.body.contains(link!)).toBe(false);
  });
});
