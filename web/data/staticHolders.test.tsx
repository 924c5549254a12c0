// @vitest-environment jsdom
import { renderHook, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { buildTraits } from '../engine';
import type { Locale } from '../i18n/locale';
import { startFakeStaticData, type FakeStaticData } from '../test-support/fake-static-data';
import { championImageUrl, useChampionData, type ChampionData } from './championData';
import { useStaticData, type GameStaticData } from './staticData';
import { STATIC_ORIGIN } from './staticDocuments';

let service: FakeStaticData;
beforeAll(async () => {
  service = await startFakeStaticData();
});
afterAll(() => service.close());
afterEach(() => {
  service.clearAnswers();
  service.requests.length = 0;
  vi.unstubAllGlobals();
});

const slow = { timeout: 10_000 };

function viaService() {
  vi.stubGlobal('fetch', service.fetchVia(STATIC_ORIGIN));
}

function deferred() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

const nameOf = (state: ChampionData, id: number) => (state.status === 'ready' ? state.byId.get(id)?.name : state.status);

describe('useChampionData', () => {
  it('chooses the version, downloads the champions of the locale and maps them by numeric id', async () => {
    viaService();
    const hook = renderHook(() => useChampionData('en_US'));
    expect(hook.result.current.status).toBe('loading');
    await waitFor(() => expect(hook.result.current.status).toBe('ready'), slow);
    const state = hook.result.current as Extract<ChampionData, { status: 'ready' }>;
    expect(state.version).toBe('11.17.1');
    expect(state.patch).toBe('11.17');
    expect(state.byId.get(62)?.name).toBe('Wukong');
    expect(state.byId.get(62)?.id).toBe('MonkeyKing');
    expect(service.requests).toEqual(['/api/versions.json', '/cdn/11.17.1/data/en_US/champion.json']);
    // The root builds the engine's traits from these entries.
    const traits = buildTraits([...state.byId.values()]);
    expect(traits.size).toBe(state.byId.size);
    expect(traits.get(266)?.damage.physical).toBeGreaterThan(0.5);
    expect(championImageUrl(state.version, state.byId.get(62)!.image.full)).toBe(
      `${STATIC_ORIGIN}/cdn/11.17.1/img/champion/MonkeyKing.png`,
    );
    hook.unmount();
  });

  it('keeps the old language on screen until the new one arrives, and fails to error', async () => {
    viaService();
    const hook = renderHook((locale: Locale) => useChampionData(locale), { initialProps: 'en_US' });
    await waitFor(() => expect(nameOf(hook.result.current, 266)).toBe('Aatrox'), slow);
    const english = hook.result.current as Extract<ChampionData, { status: 'ready' }>;
    expect(english.byId.get(266)?.title).toBe('the Darkin Blade');

    const gate = deferred();
    service.answer('/cdn/11.17.1/data/es_ES/champion.json', { after: gate.promise, status: 500 });
    hook.rerender('es_ES');
    await waitFor(() => expect(service.requests).toContain('/cdn/11.17.1/data/es_ES/champion.json'), slow);
    expect(hook.result.current).toBe(english);
    gate.open();
    await waitFor(() => expect(hook.result.current.status).toBe('error'), slow);

    service.clearAnswers();
    hook.rerender('en_US');
    await waitFor(() => expect(hook.result.current.status).toBe('ready'), slow);
    hook.rerender('es_ES');
    await waitFor(() => expect((hook.result.current as typeof english).byId.get(266)?.title).toBe('la Espada de los Oscuros'), slow);
    hook.unmount();
  });

  it.each([
    ['a version list without a usable version', { json: ['15.24', '15.24.1b'] }],
    ['an empty version list', { json: [] }],
    ['an unreachable service', { hangUp: true }],
  ])('is in error with %s', async (_name, answer) => {
    viaService();
    service.answer('/api/versions.json', answer);
    const hook = renderHook(() => useChampionData('en_US'));
    await waitFor(() => expect(hook.result.current.status).toBe('error'), slow);
    expect(service.requests).toEqual(['/api/versions.json']);
    hook.unmount();
  });

  it('asks for the first usable version of the list', async () => {
    viaService();
    service.answer('/api/versions.json', { json: ['lolpatch_7.20', '15.24.1', '15.23.1'] });
    const hook = renderHook(() => useChampionData('es_ES'));
    await waitFor(() => expect(hook.result.current.status).toBe('ready'), slow);
    expect(hook.result.current).toMatchObject({ version: '15.24.1', patch: '25.24' });
    expect(service.requests[1]).toBe('/cdn/15.24.1/data/es_ES/champion.json');
    hook.unmount();
  });
});

type Ready = Extract<GameStaticData, { status: 'ready' }>;

describe('useStaticData', () => {
  it('asks for nothing without a version, then loads the three documents with their lookups', async () => {
    viaService();
    const hook = renderHook((version: string | null) => useStaticData(version, 'en_US'), { initialProps: null as string | null });
    await new Promise((r) => setTimeout(r, 20));
    expect(hook.result.current.status).toBe('loading');
    expect(service.requests).toEqual([]);

    hook.rerender('11.17.1');
    await waitFor(() => expect(hook.result.current.status).toBe('ready'), slow);
    expect([...service.requests].sort()).toEqual([
      '/cdn/11.17.1/data/en_US/item.json',
      '/cdn/11.17.1/data/en_US/runesReforged.json',
      '/cdn/11.17.1/data/en_US/summoner.json',
    ]);
    const { data, names } = hook.result.current as Ready;
    expect(data.items['3006']).toHaveProperty('stats');
    expect(data.runeTrees.map((tree) => tree.id)).toContain(8000);
    expect(Object.keys(data.spells)).toContain('SummonerFlash');
    expect([names.item(3006), names.item(999999)]).toEqual(["Berserker's Greaves", '#999999']);
    expect([names.rune(8100), names.rune(8112), names.rune(1)]).toEqual(['Domination', 'Electrocute', '#1']);
    expect([names.spell(4), names.spell(99)]).toEqual(['Flash', '#99']);
    expect(names.itemIcon(999999)).toBe(`${STATIC_ORIGIN}/cdn/11.17.1/img/item/999999.png`);
    expect(names.runeIcon(8100)).toBe(`${STATIC_ORIGIN}/cdn/img/perk-images/Styles/7200_Domination.png`);
    expect([names.runeIcon(1), names.spellIcon(99)]).toEqual([null, null]);
    expect(names.spellIcon(4)).toBe(`${STATIC_ORIGIN}/cdn/11.17.1/img/spell/SummonerFlash.png`);
    hook.unmount();
  });

  it('fails as a whole when one document fails, and drops a run overtaken by new inputs', async () => {
    viaService();
    service.answer('/cdn/11.17.1/data/es_ES/summoner.json', { json: { type: 'summoner', version: '1', data: { X: {} } } });
    const hook = renderHook((locale: Locale) => useStaticData('11.17.1', locale), { initialProps: 'es_ES' });
    await waitFor(() => expect(hook.result.current.status).toBe('error'), slow);

    service.clearAnswers();
    const gate = deferred();
    service.answer('/cdn/11.17.1/data/en_US/item.json', { after: gate.promise, status: 500 });
    hook.rerender('en_US');
    await waitFor(() => expect(service.requests).toContain('/cdn/11.17.1/data/en_US/item.json'), slow);
    hook.rerender('es_ES');
    await waitFor(() => expect(hook.result.current.status).toBe('ready'), slow);
    expect((hook.result.current as Ready).names.spell(4)).toBe('Destello');
    gate.open();
    await new Promise((r) => setTimeout(r, 50));
    expect(hook.result.current.status).toBe('ready');
    hook.unmount();
  });
});
