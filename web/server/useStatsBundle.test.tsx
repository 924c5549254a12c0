// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { TierBucket } from '../engine/types';
import { generateBundle } from '../test-support/bundle-generator';
import { addBundleRoutes, type BundleShelf } from '../test-support/fake-bundle-routes';
import { startFakeProductServer, type FakeProductServer } from '../test-support/fake-product-server';
import { memoryBundleCache } from '../test-support/memory-bundle-cache';
import type { BundleSources } from './bundleLoader';
import { useStatsBundleFrom, type BundleState } from './useStatsBundle';

const tiny = generateBundle('tiny', 1);
const patched = (publicPatch: string) => ({ ...tiny, meta: { ...tiny.meta, publicPatch } });
// Loads decode real bundles; a loaded machine may need more than waitFor's default second.
const slow = { timeout: 10_000 };

const label = (state: BundleState) => ('publicPatch' in state ? `${state.status} ${state.publicPatch}` : state.status);

let server: FakeProductServer;
let shelf: BundleShelf;
let gates: Map<string, Promise<void>>;

beforeEach(async () => {
  server = await startFakeProductServer();
  shelf = addBundleRoutes(server);
  gates = new Map();
});
afterEach(() => server.close());

function sourcesFor(): BundleSources & { cache: ReturnType<typeof memoryBundleCache> } {
  return {
    origin: server.origin,
    // A request whose query names a gated tier waits for that gate.
    fetch: async (url) => {
      const tier = new URL(url).searchParams.get('tier');
      if (tier) await gates.get(tier);
      return fetch(url);
    },
    cache: memoryBundleCache(),
  };
}

function gate(tier: string): () => void {
  let open!: () => void;
  gates.set(tier, new Promise<void>((resolve) => (open = resolve)));
  return open;
}

interface Props {
  platform: string | null;
  tier: TierBucket;
}

describe('useStatsBundle', () => {
  it('is unavailable without a platform and asks for nothing, then loads when a client connects', async () => {
    const sources = sourcesFor();
    shelf.publish('euw1', 'emerald_plus', patched('25.17'));
    const hook = renderHook((p: Props) => useStatsBundleFrom(p.platform, p.tier, sources), {
      initialProps: { platform: null, tier: 'emerald_plus' },
    });
    expect(hook.result.current.status).toBe('unavailable');
    await new Promise((r) => setTimeout(r, 20));
    expect(server.requests).toEqual([]);

    hook.rerender({ platform: 'euw1', tier: 'emerald_plus' });
    expect(hook.result.current.status).toBe('loading');
    await waitFor(() => expect(label(hook.result.current)).toBe('ready 25.17'), slow);
    expect([...sources.cache.entries.keys()]).toEqual(['euw1:emerald_plus']);
    hook.unmount();
  });

  it('keeps the old outcome while a new tier loads, and drops the outcome of a replaced load', async () => {
    const sources = sourcesFor();
    shelf.publish('euw1', 'emerald_plus', patched('25.17'));
    shelf.publish('euw1', 'gold', patched('25.16'));
    shelf.publish('euw1', 'diamond_plus', patched('25.15'));
    const hook = renderHook((p: Props) => useStatsBundleFrom(p.platform, p.tier, sources), {
      initialProps: { platform: 'euw1', tier: 'emerald_plus' },
    });
    await waitFor(() => expect(label(hook.result.current)).toBe('ready 25.17'), slow);
    const first = hook.result.current;

    const openGold = gate('gold');
    hook.rerender({ platform: 'euw1', tier: 'gold' });
    hook.rerender({ platform: 'euw1', tier: 'diamond_plus' });
    await waitFor(() => expect(label(hook.result.current)).toBe('ready 25.15'), slow);
    // The gold load ends now: it still stores its download, but its outcome is dropped.
    openGold();
    await waitFor(() => expect(sources.cache.entries.has('euw1:gold')).toBe(true), slow);
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(label(hook.result.current)).toBe('ready 25.15');

    // While a load runs, the previous outcome stays on screen.
    const openEmerald = gate('emerald_plus');
    hook.rerender({ platform: 'euw1', tier: 'emerald_plus' });
    expect(label(hook.result.current)).toBe('ready 25.15');
    openEmerald();
    await waitFor(() => expect(label(hook.result.current)).toBe('ready 25.17'), slow);
    expect(hook.result.current).not.toBe(first);
    hook.unmount();
  });

  it('hands out unavailable while the client is gone, and asks again when it connects again', async () => {
    const sources = sourcesFor();
    shelf.publish('euw1', 'emerald_plus', patched('25.17'));
    const hook = renderHook((p: Props) => useStatsBundleFrom(p.platform, p.tier, sources), {
      initialProps: { platform: 'euw1', tier: 'emerald_plus' },
    });
    await waitFor(() => expect(label(hook.result.current)).toBe('ready 25.17'), slow);
    const ready = hook.result.current;
    hook.rerender({ platform: 'euw1', tier: 'emerald_plus' });
    expect(hook.result.current).toBe(ready);

    hook.rerender({ platform: null, tier: 'emerald_plus' });
    expect(hook.result.current.status).toBe('unavailable');
    hook.rerender({ platform: 'euw1', tier: 'emerald_plus' });
    expect(hook.result.current).toBe(ready);
    await waitFor(() => expect(shelf.descriptorRequests()).toHaveLength(2), slow);
    // Unchanged descriptor: the copy is used, nothing is downloaded again.
    await waitFor(() => expect(hook.result.current).not.toBe(ready), slow);
    expect(label(hook.result.current)).toBe('ready 25.17');
    expect(shelf.fileRequests()).toHaveLength(1);
    hook.unmount();
  });
});
