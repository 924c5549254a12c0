import type { EnemyBucket, ItemSetup, RuneSetup } from '../../engine';
import type { ItemBlock, ItemSetRequest, RunePageRequest } from '../../host/commands';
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

/** The failure of an import as the player reads it. */
export function importErrorText(error: unknown, t: Translator): string {
  if (error === 'not_connected') return t('setup.needsClient');
  const word = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  return t('setup.importError', { error: word });
}
