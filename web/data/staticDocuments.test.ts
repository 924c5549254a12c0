import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { buildSetup, buildStatsIndex, buildTraits } from '../engine';
import { generateBundle } from '../test-support/bundle-generator';
import { FIXTURE_VERSION, readFixture, startFakeStaticData, type FakeStaticData } from '../test-support/fake-static-data';
import { loadChampionData } from './championData';
import { loadGameStaticData } from './staticData';
import {
  championDocumentSchema,
  chooseVersion,
  fetchStaticJson,
  itemDocumentSchema,
  patchLabel,
  runeDocumentSchema,
  StaticDataError,
  STATIC_ORIGIN,
  staticUrls,
  summonerDocumentSchema,
  versionListSchema,
  type FetchFunction,
} from './staticDocuments';

let service: FakeStaticData;
beforeAll(async () => {
  service = await startFakeStaticData();
});
afterAll(() => service.close());

const plainFetch: FetchFunction = (url, init) => fetch(url, init);

async function failure(promise: Promise<unknown>): Promise<StaticDataError> {
  const error = await promise.then(
    () => undefined,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(StaticDataError);
  expect((error as Error).name).toBe('StaticDataError');
  return error as StaticDataError;
}

describe('fetchStaticJson', () => {
  it('sends one GET with only the Accept header and keeps keys the schema does not list', async () => {
    const spy = vi.fn(plainFetch);
    const url = `${service.origin}/cdn/11.17.1/data/en_US/item.json`;
    const document = await fetchStaticJson(spy, url, itemDocumentSchema);
    expect(spy).toHaveBeenCalledWith(url, { headers: { Accept: 'application/json' } });
    expect(document.data['1001']?.name).toBe('Boots');
    expect(document.data['1001']).toHaveProperty('stats');
    expect(document.data['1001']).toHaveProperty('colloq');
  });

  it('names a network failure, with the failure as cause', async () => {
    service.answer('/gone.json', { hangUp: true });
    const url = `${service.origin}/gone.json`;
    const error = await failure(fetchStaticJson(plainFetch, url, versionListSchema));
    expect(error.message).toBe(`Network error downloading ${url}`);
    expect(error.cause).toBeInstanceOf(Error);
  });

  it('names a status outside 2xx without reading the body', async () => {
    const json = vi.fn();
    const notFound = async () => ({ status: 404, json }) as unknown as Response;
    const error = await failure(fetchStaticJson(notFound, 'https://x.test/a.json', versionListSchema));
    expect(error.message).toBe('HTTP 404 downloading https://x.test/a.json');
    expect(json).not.toHaveBeenCalled();
  });

  it('names a body that is not JSON', async () => {
    service.answer('/broken.json', { text: '{"a":' });
    const url = `${service.origin}/broken.json`;
    const error = await failure(fetchStaticJson(plainFetch, url, versionListSchema));
    expect(error.message).toBe(`Invalid JSON in ${url}`);
    expect(error.cause).toBeInstanceOf(SyntaxError);
  });

  const champions = readFixture('en_US', 'champion.json') as { data: Record<string, Record<string, unknown>> };
  it.each<[string, unknown, RegExp]>([
    ['an empty version list', [], /^Unexpected format in \S+ \(: Too small/],
    ['a champion document of another type', { ...champions, type: 'item' }, /^Unexpected format in \S+ \(type: /],
    [
      'a champion key with a letter',
      { ...champions, data: { ...champions.data, Aatrox: { ...champions.data.Aatrox, key: '26a' } } },
      /^Unexpected format in \S+ \(data\.Aatrox\.key: /,
    ],
  ])('names the first issue of %s', async (_name, body, message) => {
    service.answer('/doc.json', { json: body });
    const schema = Array.isArray(body) ? versionListSchema : championDocumentSchema;
    const error = await failure(fetchStaticJson(plainFetch, `${service.origin}/doc.json`, schema));
    expect(error.message).toMatch(message);
    expect(error.message.endsWith(')')).toBe(true);
  });

  it.each(['en_US', 'es_ES'])('accepts every real document in %s', (locale) => {
    expect(championDocumentSchema.safeParse(readFixture(locale, 'champion.json')).success).toBe(true);
    expect(itemDocumentSchema.safeParse(readFixture(locale, 'item.json')).success).toBe(true);
    expect(runeDocumentSchema.safeParse(readFixture(locale, 'runesReforged.json')).success).toBe(true);
    expect(summonerDocumentSchema.safeParse(readFixture(locale, 'summoner.json')).success).toBe(true);
  });
});

describe('data versions and labels', () => {
  it('takes the first usable version, passing over others', () => {
    expect(chooseVersion(['lolpatch_7.20', '15.24.1', '15.23.1']).text).toBe('15.24.1');
    expect(() => chooseVersion(['15.24', '15.24.1b', ' 15.24.1'])).toThrow(
      new Error('versions.json has no parseable Data Dragon version'),
    );
  });

  it.each([
    ['15.24.1', '25.24'],
    ['16.1.1', '26.1'],
    ['14.23.1', '14.23'],
  ])('labels %s as %s', (version, label) => {
    expect(patchLabel(version)).toBe(label);
  });

  it('percent-encodes only the champion picture, and inserts rune paths unchanged', () => {
    expect(staticUrls.championImage('15.24.1', 'Kog Maw#1.png', 'https://s.test')).toBe(
      'https://s.test/cdn/15.24.1/img/champion/Kog%20Maw%231.png',
    );
    expect(staticUrls.runeImage('perk-images/Styles/7200_Domination.png', 'https://s.test')).toBe(
      'https://s.test/cdn/img/perk-images/Styles/7200_Domination.png',
    );
    expect(staticUrls.spellImage('15.24.1', 'Summoner Flash.png', 'https://s.test')).toBe(
      'https://s.test/cdn/15.24.1/img/spell/Summoner Flash.png',
    );
  });
});

describe('the ready records as the engine reads them', () => {
  it('feed buildSetup and buildTraits as they are', async () => {
    const fetchFn = service.fetchVia(STATIC_ORIGIN) as FetchFunction;
    const [ready, champions] = await Promise.all([
      loadGameStaticData(fetchFn, FIXTURE_VERSION, 'en_US'),
      loadChampionData(fetchFn, 'en_US'),
    ]);
    if (ready.status !== 'ready' || champions.status !== 'ready') throw new Error('not ready');
    const bundle = generateBundle('small', 4);
    const index = buildStatsIndex(bundle);
    const row = bundle.setups.find((r) => r.setup_kind === 'runes')!;
    const traits = buildTraits([...champions.byId.values()]);
    const setup = buildSetup(
      index,
      { championId: row.champion_id, role: row.team_position, laneOpponentId: null, enemyChampionIds: [] },
      { staticData: ready.data, traits, now: 0 },
    );
    expect(setup?.runes?.standard.perkIds).toHaveLength(9);
    expect(setup?.spells?.standard.spellIds).toHaveLength(2);
    expect(setup?.items).not.toBeNull();
    expect(ready.names.rune(setup!.runes!.standard.perkIds[0]!)).not.toMatch(/^#/);
  });
});
