// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameStaticData } from '../../data/staticData';
import type { Setup } from '../../engine';
import { I18nProvider } from '../../i18n/I18nProvider';
import type { Locale } from '../../i18n/locale';
import type { BundleState } from '../../server/useStatsBundle';
import { boardDraft } from '../../test-support/board-draft';
import { installFakeHost, type FakeHost } from '../../test-support/fake-host';
import { readyChampionData, readyStaticData } from '../../test-support/static-game-data';
import type { StatsIndex } from '../engineLink';
import { SetupPanel } from './SetupPanel';
import { useSetup, type SetupState } from './useSetup';

vi.mock('./useSetup', () => ({ useSetup: vi.fn() }));

const CHAMPIONS = readyChampionData('en_US');
const STATICS = readyStaticData('en_US');
const INDEX = {} as StatsIndex;
const READY: BundleState = { status: 'ready', data: INDEX, publicPatch: '25.24' };
const stats = (reason: string) => ({ winrate: 0.531, games: 2345, confidence: 'high' as const, reasons: [{ code: 'LOW_SAMPLE' as const, params: { games: 0, tag: reason } }] });

const STANDARD_PAGE = { primaryStyleId: 8100, subStyleId: 8200, perkIds: [8112, 8139, 8138, 8135, 8226, 8210, 5008, 5010, 5001], ...stats('runes') };
const ALT_PAGE = { primaryStyleId: 8200, subStyleId: 8100, perkIds: [8214, 8226, 8210, 8237, 8139, 8135, 5005, 5008, 5999], ...stats('alt runes') };

function setupWith(fields: Partial<Setup> = {}): Setup {
  return {
    meta: { patch: '25.24', aggregateVersion: 1, tierUsed: 'emerald_plus', generatedAt: '2026-12-14T00:00:00Z' },
    championId: 103,
    role: 'middle',
    laneOpponentId: 122,
    enemyBuckets: ['mucho_ap'],
    runes: { standard: STANDARD_PAGE, vsOpponent: ALT_PAGE },
    spells: { standard: { spellIds: [4, 12], ...stats('spells') }, vsOpponent: { spellIds: [4, 14], ...stats('alt spells') } },
    skills: {
      standard: { order: 'QWEQQRQEQEREEWWRWW', max: 'QEW', start: 'QWE', ...stats('skills') },
      vsOpponent: { order: 'EQWQQRQWQWRWWEEREE', max: 'QWE', start: 'EQW', ...stats('alt skills') },
    },
    items: {
      start: [1056, 2003],
      boots: 3020,
      standardBoots: null,
      core: [6655, 3157, 3089],
      situational: [
        { itemId: 3102, bucket: 'mucho_ap', sourceChampionIds: [122, 238], delta: 0.021, winrate: 0.55, games: 300, confidence: 'medium', reasons: [{ code: 'ITEM_SITUATIONAL', params: { bucket: 'mucho_ap', item: 3102, delta: 0.021, games: 300 } }] },
        { itemId: 3165, bucket: 'tanques', sourceChampionIds: [], delta: -0.012, winrate: 0.52, games: 200, confidence: 'low', reasons: [{ code: 'ITEM_SITUATIONAL', params: { bucket: 'tanques', item: 3165, delta: -0.012, games: 200 } }] },
      ],
      ...stats('items'),
    },
    ...fields,
  };
}

const INPUT = { championId: 103, role: 'middle' as const, laneOpponentId: 122, enemyChampionIds: [122, 238] };

function useSetupGives(setup: Setup | null, statics: GameStaticData = STATICS, input: SetupState['input'] = INPUT) {
  vi.mocked(useSetup).mockReturnValue({
    data: INDEX,
    statics,
    names: statics.status === 'ready' ? statics.names : null,
    input,
    setup,
  });
}

let host: FakeHost | undefined;
let onFlashKey = vi.fn();

beforeEach(() => {
  onFlashKey = vi.fn();
});

afterEach(() => {
  cleanup();
  host?.uninstall();
  host = undefined;
  localStorage.clear();
});

function panel(options: { meta?: BundleState; flashKey?: 'D' | 'F'; locale?: Locale } = {}) {
  localStorage.setItem('larkspiral.locale', options.locale ?? 'en_US');
  const view = (draftAt: number) => (
    <I18nProvider>
      <SetupPanel
        draft={boardDraft({ localPlayer: { championId: 103 }, receivedAt: draftAt })}
        meta={options.meta ?? READY}
        champions={CHAMPIONS}
        traits={new Map()}
        flashKey={options.flashKey ?? 'F'}
        onFlashKey={onFlashKey}
      />
    </I18nProvider>
  );
  const result = render(view(1));
  return { ...result, newDraft: () => result.rerender(view(2)) };
}

const block = (heading: string) => screen.getByRole('heading', { level: 3, name: heading }).closest('.setup-block') as HTMLElement;
const reasonTags = (el: HTMLElement) => [...el.querySelectorAll(':scope > .reasons li')].map((li) => li.textContent);

describe('SetupPanel states', () => {
  it.each<[string, BundleState, GameStaticData, SetupState['input'], Setup | null, string]>([
    ['bundle loading', { status: 'loading' }, STATICS, INPUT, null, 'Loading meta data…'],
    ['static data loading', READY, { status: 'loading' }, INPUT, null, 'Loading meta data…'],
    ['no bundle', { status: 'unavailable' }, STATICS, INPUT, null, 'No meta data yet. Start the pipeline and the API to see suggestions.'],
    ['no lock', READY, STATICS, null, null, 'Your setup appears when you lock in your champion.'],
    ['no setup rows', READY, STATICS, INPUT, null, 'Not enough data yet for Ahri in Mid.'],
    ['static data failed', READY, { status: 'error' }, INPUT, setupWith(), 'Not enough data yet for Ahri in Mid.'],
  ])('shows a notice: %s', (_, meta, statics, input, setup, text) => {
    useSetupGives(setup, statics, input);
    const { container } = panel({ meta });
    expect(container.textContent).toBe(text);
  });
});

describe('SetupPanel blocks', () => {
  it('shows the alternative runes first, spells on the Flash key, skills and items', () => {
    useSetupGives(setupWith());
    panel();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Your setup · Ahri · Mid');

    const runes = block('Runes');
    const tabs = within(runes).getAllByRole('tab');
    expect(tabs.map((t) => [t.textContent, t.getAttribute('aria-selected')])).toEqual([
      ['Against Darius · Recommended', 'true'],
      ['Standard', 'false'],
    ]);
    expect(runes.querySelector('.keystone img')?.getAttribute('alt')).toBe('Summon Aery');
    expect([...runes.querySelectorAll('.shards li')].map((li) => li.textContent)).toEqual(['Attack Speed', 'Adaptive Force', '#5999']);
    expect(runes.querySelector('.setup-keystone')?.textContent).toBe('Summon Aery 53.1% · 2,345 games');
    fireEvent.click(tabs[1] as HTMLElement);
    expect(runes.querySelector('.keystone img')?.getAttribute('alt')).toBe('Electrocute');
    expect([...runes.querySelectorAll('.shards li')].map((li) => li.textContent)).toEqual(['Adaptive Force', 'Move Speed', 'Health Scaling']);
    expect(runes.querySelectorAll('.rune-tree')[1]?.querySelector('img')?.getAttribute('alt')).toBe('Sorcery');

    const spells = block('Summoner spells');
    expect([...spells.querySelectorAll('.spell')].map((s) => s.textContent)).toEqual(['DIgnite', 'FFlash']);
    expect(spells.querySelector('.flash-key')?.textContent).toBe('Flash on DF');
    fireEvent.change(within(spells).getByRole('combobox'), { target: { value: 'D' } });
    expect(onFlashKey).toHaveBeenCalledWith('D');
    expect(spells.textContent).toContain('Spells are not imported: set them yourself in the client.');

    const skills = block('Skills · Q > W > E');
    expect(skills.querySelectorAll('.on--E')).toHaveLength(5);
    expect(reasonTags(skills)).toHaveLength(2);

    const items = block('Items');
    expect([...items.querySelectorAll('.item-stage')].map((s) => [s.querySelector('.item-stage__title')?.textContent, [...s.querySelectorAll('img')].map((i) => i.getAttribute('alt'))])).toEqual([
      ['Start', ["Doran's Ring", 'Health Potion']],
      ['Boots', ["Sorcerer's Shoes"]],
      ['Core', ["Luden's Tempest", "Zhonya's Hourglass", "Rabadon's Deathcap"]],
    ]);
    expect([...items.querySelectorAll('.item-stage .muted')].map((m) => m.textContent)).toEqual(['›', '›']);
    const situational = [...items.querySelectorAll('.situational > li')];
    expect(situational.map((li) => li.textContent)).toEqual([
      "Banshee's Veil +2.1%If the enemy team has a lot of magic damage: Banshee's Veil (+2.1%, 300 games) (Darius, Zed)",
      'Morellonomicon \u22121.2%If the enemy team has several tanks: Morellonomicon (\u22121.2%, 200 games)',
    ]);
    expect(situational.map((li) => li.querySelector('.good, .bad')?.className)).toEqual(['good small', 'bad small']);
    expect(document.querySelector('.setup > .muted.small:last-child')?.textContent).toBe('Data-ranked suggestions: the choice is yours.');
  });

  it('without a lane opponent shows no rune tabs and only the standard choices', () => {
    useSetupGives(
      setupWith({
        laneOpponentId: null,
        runes: { standard: STANDARD_PAGE, vsOpponent: null },
        spells: { standard: { spellIds: [4, 12], ...stats('spells') }, vsOpponent: null },
        skills: { standard: { order: 'QWEQQRQEQEREEWWRWW', max: 'QEW', start: 'QWE', ...stats('skills') }, vsOpponent: null },
        items: null,
      }),
    );
    panel({ flashKey: 'D' });
    expect(within(block('Runes')).queryAllByRole('tab')).toEqual([]);
    expect(block('Runes').querySelector('.keystone img')?.getAttribute('alt')).toBe('Electrocute');
    expect([...block('Summoner spells').querySelectorAll('.spell')].map((s) => s.textContent)).toEqual(['DFlash', 'FTeleport']);
    expect(reasonTags(block('Skills · Q > E > W'))).toHaveLength(1);
    expect(screen.queryByRole('heading', { name: 'Items' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Import build' })).toBeNull();
  });
});

describe('SetupPanel imports', () => {
  const runeCalls = () => host!.callsOf('lcu_import_runes').map((c) => c.args);

  it('imports the page on screen and asks before overwriting one', async () => {
    useSetupGives(setupWith());
    host = installFakeHost();
    host.respond('lcu_import_runes', { status: 'needsConfirmation', pageId: 77, pageName: 'My page' });
    const { newDraft } = panel();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Import runes' }));
      await host!.settle();
    });
    const dialog = screen.getByRole('alertdialog', { name: 'All your rune pages are in use. Replace your page "My page"?' });
    expect(within(dialog).getAllByRole('button').map((b) => b.textContent)).toEqual(['Replace', 'Cancel']);
    expect(runeCalls()).toEqual([
      { request: { championName: 'Ahri', primaryStyleId: 8200, subStyleId: 8100, perkIds: ALT_PAGE.perkIds, replacePageId: null } },
    ]);

    // The confirmation outlives a new draft; Replace imports the page shown at that moment.
    newDraft();
    fireEvent.click(screen.getByRole('tab', { name: 'Standard' }));
    host.respond('lcu_import_runes', { status: 'imported', name: 'Larkspiral: Ahri' });
    await act(async () => {
      fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Replace' }));
      await host!.settle();
    });
    expect(runeCalls()[1]).toEqual({
      request: { championName: 'Ahri', primaryStyleId: 8100, subStyleId: 8200, perkIds: STANDARD_PAGE.perkIds, replacePageId: 77 },
    });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Page "Larkspiral: Ahri" is ready in the client.');
    expect(screen.getByRole('status').className).toBe('good small');
  });

  it('cancels a confirmation without a command', async () => {
    useSetupGives(setupWith());
    host = installFakeHost();
    host.respond('lcu_import_runes', { status: 'needsConfirmation', pageId: 77, pageName: 'My page' });
    panel();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Import runes' }));
      await host!.settle();
    });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(runeCalls()).toHaveLength(1);
  });

  it.each<[string, unknown, string]>([
    ['lcu_import_runes', 'not_connected', 'Open the LoL client to import.'],
    ['lcu_import_runes', 'client_error', 'Could not import: client_error'],
    ['lcu_import_items', 'not_connected', 'Open the LoL client to import.'],
    ['lcu_import_items', 'invalid_request', 'Could not import: invalid_request'],
  ])('shows a failed %s answered %s', async (cmd, error, text) => {
    useSetupGives(setupWith());
    host = installFakeHost();
    host.fail(cmd, error);
    panel();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: cmd === 'lcu_import_runes' ? 'Import runes' : 'Import build' }));
      await host!.settle();
    });
    const alert = screen.getByRole('alert');
    expect([alert.textContent, alert.className]).toEqual([text, 'bad small']);
  });

  it.each<[string, unknown]>([
    ['lcu_import_runes', null],
    ['lcu_import_runes', { status: 'needsConfirmation', pageId: 'x', pageName: 'Old' }],
    ['lcu_import_items', { status: 'imported' }],
    ['lcu_import_items', 'imported'],
  ])('ends the unreadable answer of %s %j in the error text, not a script error', async (cmd, answer) => {
    useSetupGives(setupWith());
    host = installFakeHost();
    host.respond(cmd, answer);
    panel();
    const label = cmd === 'lcu_import_runes' ? 'Import runes' : 'Import build';
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: label }));
      await host!.settle();
    });
    expect(screen.getByRole('alert').textContent).toBe('Could not import: client_error');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect((screen.getByRole('button', { name: label }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('outside the host answers at once that the client is needed, sending nothing', () => {
    useSetupGives(setupWith());
    panel({ locale: 'es_ES' });
    fireEvent.click(screen.getByRole('button', { name: 'Importar runas' }));
    fireEvent.click(screen.getByRole('button', { name: 'Importar build' }));
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual([
      'Abre el cliente de LoL para importar.',
      'Abre el cliente de LoL para importar.',
    ]);
  });

  it('imports the item set in blocks and keeps the two imports independent while busy', async () => {
    useSetupGives(setupWith());
    host = installFakeHost();
    host.defer('lcu_import_items');
    panel();
    fireEvent.click(screen.getByRole('button', { name: 'Import build' }));
    await act(() => host!.settle());
    const busy = screen.getByRole('button', { name: 'Importing…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    fireEvent.click(busy);
    expect(host.callsOf('lcu_import_items')).toHaveLength(1);
    expect((screen.getByRole('button', { name: 'Import runes' }) as HTMLButtonElement).disabled).toBe(false);
    expect(host.callsOf('lcu_import_items')[0]?.args).toEqual({
      request: {
        championId: 103,
        championName: 'Ahri',
        blocks: [
          { name: 'Start', itemIds: [1056, 2003] },
          { name: 'Core', itemIds: [3020, 6655, 3157, 3089] },
          { name: 'Situational: magic damage', itemIds: [3102] },
          { name: 'Situational: frontline', itemIds: [3165] },
        ],
      },
    });
    await act(async () => {
      host!.deferred('lcu_import_items')[0]?.resolve({ status: 'imported', name: 'LS · Ahri' });
      await host!.settle();
    });
    expect(screen.getByRole('status').textContent).toBe('Item set "LS · Ahri" is ready in the shop.');
    expect((screen.getByRole('button', { name: 'Import build' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
