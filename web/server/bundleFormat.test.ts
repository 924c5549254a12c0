import { gzipSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { generateBundle } from '../test-support/bundle-generator';
import { decodeBundle, parseBundle, sha256Hex } from './bundleFormat';

const gz = (value: unknown) =>
  new Uint8Array(gzipSync(Buffer.isBuffer(value) ? value : Buffer.from(typeof value === 'string' ? value : JSON.stringify(value))));

const base = generateBundle('tiny', 3);
const champion = base.championRoles[0]!;
const matchup = base.matchups[0]!;
const setup = base.setups[0]!;

function withRow<K extends 'championRoles' | 'matchups' | 'setups'>(list: K, row: Record<string, unknown>) {
  return { ...base, [list]: [row] };
}

describe('sha256Hex', () => {
  it('writes the digest as 64 lower-case hex digits, zero-padded', async () => {
    expect(await sha256Hex(new TextEncoder().encode('abc'))).toBe(
      'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',
    );
    // The digest of the empty input starts with a byte below 0x10.
    expect(await sha256Hex(new Uint8Array())).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
  });
});

describe('decodeBundle', () => {
  it('indexes a valid bundle and hands out its public patch', async () => {
    const bundle = { ...base, meta: { ...base.meta, publicPatch: '25.17' } };
    const decoded = await decodeBundle(gz(bundle));
    expect(decoded.publicPatch).toBe('25.17');
    expect(decoded.data.version).toBe(base.meta.version);
    expect(decoded.data.tierRequested).toBe(base.meta.tier);
    expect(decoded.data.championRole(champion.champion_id, champion.team_position)).toBeDefined();
  });

  it('accepts and drops unlisted keys, null gold, and rows of buckets outside the chain', async () => {
    const parsed = await parseBundle(
      gz({
        ...base,
        extra: true,
        meta: { ...base.meta, note: 'x' },
        matchups: [{ ...matchup, gold_diff_15: null, extra: 1 }],
        championRoles: [{ ...champion, tier_bucket: 'iron_bronze' }],
      }),
    );
    expect(parsed).not.toHaveProperty('extra');
    expect(parsed.meta).not.toHaveProperty('note');
    expect(parsed.matchups[0]).not.toHaveProperty('extra');
    expect(parsed.matchups[0]!.gold_diff_15).toBeNull();
    const index = (await decodeBundle(gz({ ...base, championRoles: [{ ...champion, tier_bucket: 'iron_bronze' }] }))).data;
    expect(index.championRole(champion.champion_id, champion.team_position)).toBeUndefined();
  });

  const { gold_diff_15: _dropped, ...matchupWithoutGold } = matchup;
  it.each<[string, Uint8Array<ArrayBuffer>]>([
    ['not gzip', new TextEncoder().encode(JSON.stringify(base))],
    // Valid but for one byte in a string that is not read: only the UTF-8 check can refuse it.
    ['not UTF-8', gz(Buffer.from(JSON.stringify({ ...base, meta: { ...base.meta, builtAt: '\u00ff' } }), 'latin1'))],
    ['not JSON', gz('{"meta":')],
    ['a missing list', gz({ meta: base.meta, championRoles: [], matchups: [] })],
    ['a matchup without gold_diff_15', gz(withRow('matchups', matchupWithoutGold))],
    ['a tier name outside the list', gz(withRow('setups', { ...setup, tier_bucket: 'challenger' }))],
    ['a role name outside the list', gz(withRow('championRoles', { ...champion, team_position: 'mid' }))],
    ['a negative count', gz(withRow('championRoles', { ...champion, games: -1 }))],
    ['a fractional count', gz(withRow('setups', { ...setup, wins: 1.5 }))],
    ['an unsafe integer', gz(withRow('matchups', { ...matchup, champ_a: 2 ** 53 }))],
    ['a fallback chain with a wrong name', gz({ ...base, meta: { ...base.meta, fallbackChain: ['gold', 'bronze'] } })],
    ['a context kind outside the list', gz(withRow('setups', { ...setup, context_kind: 'ally' }))],
  ])('fails on %s', async (_name, bytes) => {
    await expect(decodeBundle(bytes)).rejects.toThrow();
  });
});
