// The golden files the native host's tests write byte for byte: the page must accept every one of
// them with its own schemas, so the two sides cannot drift apart silently.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { INITIAL_CLIENT_STATE, reduceLcuEvent } from './client-state';
import { champSelectSnapshotSchema, lcuEventSchema } from './events';

const root = fileURLToPath(new URL('../../tests/fixtures/contract/', import.meta.url));
const files = (folder: string): [string, unknown][] =>
  readdirSync(join(root, folder))
    .filter((name) => name.endsWith('.json'))
    .sort()
    .map((name) => [name, JSON.parse(readFileSync(join(root, folder, name), 'utf8'))]);

// Written with the full 64-bit range, beyond the integers a page number holds exactly.
const OUT_OF_RANGE_SNAPSHOTS = new Set(['escaped-texts.json']);

describe('contract fixtures', () => {
  it('has fixtures in every folder the page reads', () => {
    expect(['events', 'lcu-replay', 'snapshots'].map((f) => files(f).length > 0)).toEqual([true, true, true]);
  });

  it.each(files('events'))('event %s is accepted unchanged', (_, payload) => {
    const parsed = lcuEventSchema.safeParse(payload);
    expect(parsed.error?.issues).toBeUndefined();
    expect(parsed.data).toEqual(payload);
  });

  it.each(files('lcu-replay'))('replay answer %s is a list of accepted events with one per kind', (_, answer) => {
    expect(Array.isArray(answer)).toBe(true);
    const events = answer as unknown[];
    for (const event of events) expect(lcuEventSchema.safeParse(event).data).toEqual(event);
    const kinds = events.map((e) => (e as { kind: string }).kind);
    expect(new Set(kinds).size).toBe(kinds.length);
  });

  it.each(files('snapshots').filter(([name]) => !OUT_OF_RANGE_SNAPSHOTS.has(name)))('snapshot %s is accepted unchanged', (_, snapshot) => {
    expect(champSelectSnapshotSchema.safeParse(snapshot).data).toEqual(snapshot);
  });

  it('drops a snapshot with 64-bit extremes but keeps its escaped texts once the numbers fit', () => {
    const [, snapshot] = files('snapshots').find(([name]) => name === 'escaped-texts.json')!;
    expect(champSelectSnapshotSchema.safeParse(snapshot).success).toBe(false);
    const text = JSON.stringify(snapshot).replace(/-?9223372036854776000/g, '1');
    const parsed = champSelectSnapshotSchema.parse(JSON.parse(text));
    expect(parsed.myTeam.map((m) => m.assignedPosition)).toEqual(['top\t"quoted"\\', '\u0001\u001f\u007f']);
    expect(parsed.actions[1]![0]!.type).toBe('vote ñ 😀');
  });

  it('folds the session replay into champion select with its draft', () => {
    const [, answer] = files('lcu-replay').find(([name]) => name === 'session.json')!;
    const state = (answer as unknown[]).reduce(
      (s: typeof INITIAL_CLIENT_STATE, event, i) => reduceLcuEvent(s, { event, now: 1000 + i }),
      INITIAL_CLIENT_STATE,
    );
    expect(state.view).toBe('draft');
    expect(state.queueId).toBe(420);
    expect(state.pickableChampionIds).toEqual([266, 103, 84]);
    expect(state.draft).toMatchObject({ queueId: 420, receivedAt: 1002, localPlayer: { cellId: 2 } });
  });
});
