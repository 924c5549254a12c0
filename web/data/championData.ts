// The champion list of the interface language: the one copy the root holds and every view reads.
import { useEffect, useState } from 'react';
import type { Locale } from '../i18n/locale';
import {
  chooseVersion,
  championDocumentSchema,
  fetchStaticJson,
  patchLabel,
  staticUrls,
  versionListSchema,
  webFetch,
  type ChampionEntry,
  type FetchFunction,
} from './staticDocuments';

export type { ChampionEntry } from './staticDocuments';
export { patchLabel, StaticDataError, fetchStaticJson } from './staticDocuments';

export type ChampionData =
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly version: string; readonly patch: string; readonly byId: ReadonlyMap<number, ChampionEntry> }
  | { readonly status: 'error' };

const LOADING: ChampionData = { status: 'loading' };
const ERROR: ChampionData = { status: 'error' };

/** The champion picture of a data version; both parts are percent-encoded. */
export function championImageUrl(version: string, file: string): string {
  return staticUrls.championImage(version, file);
}

/** Chooses the data version and downloads its champion document in the locale. */
export async function loadChampionData(fetchFn: FetchFunction, locale: Locale): Promise<ChampionData> {
  const version = chooseVersion(await fetchStaticJson(fetchFn, staticUrls.versions(), versionListSchema));
  const document = await fetchStaticJson(fetchFn, staticUrls.document(version.text, locale, 'champion'), championDocumentSchema);
  const byId = new Map<number, ChampionEntry>();
  for (const entry of Object.values(document.data)) byId.set(Number(entry.key), entry);
  return { status: 'ready', version: version.text, patch: patchLabel(version.text), byId };
}

export function useChampionData(locale: Locale): ChampionData {
  const [state, setState] = useState<ChampionData>(LOADING);
  useEffect(() => {
    // The previous state stays until this run ends; a run overtaken by another is dropped.
    let current = true;
    loadChampionData(webFetch, locale).then(
      (ready) => current && setState(ready),
      () => current && setState(ERROR),
    );
    return () => {
      current = false;
    };
  }, [locale]);
  return state;
}
