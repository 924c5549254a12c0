import type { EnemyBucket, ItemSetup, RuneSetup } from '../../engine';
import { z } from 'zod';
import type { ImportResult, ItemBlock, ItemSetRequest, RunePageRequest } from '../../host/commands';
import type { Translator } from '../../i18n/translator';

/** The rune page on screen as the import command takes it. */
export function runePageRequest(page: RuneSetup, championName: string, replacePageId: number | null): RunePageRequest {
  return {
    championName,
    primaryStyleId: page.primaryStyleId,
    subStyleId: page.subStyleId,
    perkIds: [...page.perkIds],
    replacePageId,
  };
}

/**
 * The item set's blocks: start, then boots and core together, then one block per enemy kind of the
 * situational items in the order each kind first appears. Empty blocks are left out.
 */
export function itemBlocks(items: ItemSetup, t: Translator): ItemBlock[] {
  const situational = new Map<EnemyBucket, number[]>();
  for (const entry of items.situational) {
    const ids = situational.get(entry.bucket);
    if (ids) ids.push(entry.itemId);
    else situational.set(entry.bucket, [entry.itemId]);
  }
  const blocks: ItemBlock[] = [
    { name: t('setup.start'), itemIds: [...items.start] },
    { name: t('setup.core'), itemIds: [...(items.boots === null ? [] : [items.boots]), ...items.core] },
    ...[...situational].map(([bucket, itemIds]) => ({
      name: t('setup.situationalFor', { profile: t(`setup.source.${bucket}`) }),
      itemIds,
    })),
  ];
  return blocks.filter((block) => block.itemIds.length > 0);
}

export function itemSetRequest(championId: number, championName: string, items: ItemSetup, t: Translator): ItemSetRequest {
  return { championId, championName, blocks: itemBlocks(items, t) };
}

const importResultSchema = z.discriminatedUnion('status', [
  z.object({ status: z.literal('imported'), name: z.string() }),
  z.object({ status: z.literal('needsConfirmation'), pageId: z.number().int(), pageName: z.string() }),
]);

/** The word shown for an import whose answer or failure cannot be read. */
export const UNREADABLE_IMPORT = 'client_error';

/** An import's answer, checked: one that cannot be read fails as a client error. */
export function readImportResult(answer: unknown): ImportResult {
  const result = importResultSchema.safeParse(answer);
  if (!result.success) throw UNREADABLE_IMPORT;
  return result.data;
}

/**
 * The failure of an import as the player reads it: the host's error word (or its own text), never
 * a script error's message.
 */
export function importErrorText(error: unknown, t: Translator): string {
  if (error === 'not_connected') return t('setup.needsClient');
  const word = typeof error === 'string' && error !== '' ? error : UNREADABLE_IMPORT;
  return t('setup.importError', { error: word });
}
