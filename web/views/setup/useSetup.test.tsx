// @vitest-environment jsdom
import { cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import type { ChampionData } from '../../data/championData';
import * as engine from '../../engine';
import { buildStatsIndex } from '../../engine';
import type { Draft } from '../../host/draft';
import { I18nProvider } from '../../i18n/I18nProvider';
import type { BundleState } from '../../server/useStatsBundle';
import { boardDraft } from '../../test-support/board-draft';
import { generateBundle } from '../../test-support/bundle-generator';
import { readyChampionData, readyStaticData } from '../../test-support/static-game-data';
import { useSetup } from './useSetup';

const STATICS = readyStaticData('en_US');
vi.mock('../../data/staticData', async (actual) => ({
  ...(await actual<typeof import('../../data/staticData')>()),
  useStaticData: (version: string | null) => (version === null ? { status: 'loading' } : STATICS),
}));
vi.mock('../../engine', async (actual) => {
  const real = await actual<typeof import('../../engine')>();
  return { ...real, buildSetup: vi.fn(real.buildSetup) };
});

afterEach(() => {
  cleanup();
  vi.mocked(engine.buildSetup).mockClear();
});

const BUNDLE = generateBundle('small', 7);
const META: BundleState = { status: 'offline', data: buildStatsIndex(BUNDLE), publicPatch: '25.24' };
const ROW = BUNDLE.setups.find((r) => r.context_kind === 'none' && r.setup_kind === 'runes');
const CHAMPIONS = readyChampionData('en_US');
const TRAITS = engine.buildTraits(CHAMPIONS.status === 'ready' ? [...CHAMPIONS.byId.values()] : []);
const wrapper = ({ children }: { children: ReactNode }) => <I18nProvider>{children}</I18nProvider>;

it('builds the locked champion\'s setup once per question, not once per draft', () => {
  const locked = boardDraft({ localPlayer: { championId: ROW?.champion_id ?? 0, assignedPosition: ROW?.team_position ?? null } });
  const { result, rerender } = renderHook((draft: Draft) => useSetup(draft, META, CHAMPIONS, TRAITS), {
    wrapper,
    initialProps: locked,
  });
  expect(result.current.data).toBe(META.status === 'offline' ? META.data : null);
  expect(result.current.names).toBe(STATICS.names);
  expect(result.current.input).toEqual({
    championId: ROW?.champion_id,
    role: ROW?.team_position,
    laneOpponentId: null,
    enemyChampionIds: [],
  });
  expect(result.current.setup?.runes?.standard.perkIds).toHaveLength(9);
  expect(engine.buildSetup).toHaveBeenCalledTimes(1);

  rerender({ ...locked, timerRemainingMs: 12_000, receivedAt: locked.receivedAt + 5 });
  expect(engine.buildSetup).toHaveBeenCalledTimes(1);
  rerender({ ...locked, enemies: [{ cellId: 5, championId: 238 }] });
  expect(result.current.input?.enemyChampionIds).toEqual([238]);
  expect(engine.buildSetup).toHaveBeenCalledTimes(2);
});

it('has no input without a lock, and nothing without a bundle or champion data', () => {
  interface Props {
    draft: Draft | null;
    meta: BundleState;
    champions: ChampionData;
  }
  const initialProps: Props = { draft: boardDraft({ localPlayer: { hoverChampionId: 103 } }), meta: META, champions: CHAMPIONS };
  const { result, rerender } = renderHook(({ draft, meta, champions }: Props) => useSetup(draft, meta, champions, TRAITS), {
    wrapper,
    initialProps,
  });
  expect([result.current.input, result.current.setup]).toEqual([null, null]);
  rerender({ draft: null, meta: { status: 'unavailable' }, champions: { status: 'loading' } });
  expect(result.current).toMatchObject({ data: null, names: null, input: null, setup: null, statics: { status: 'loading' } });
  expect(engine.buildSetup).not.toHaveBeenCalled();
  // Champion data that failed never brings static data: a failure, so the panel stops waiting.
  rerender({ draft: null, meta: META, champions: { status: 'error' } });
  expect(result.current).toMatchObject({ names: null, setup: null, statics: { status: 'error' } });
});
