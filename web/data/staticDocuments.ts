// The static-data service: its addresses, the documents it serves as the interface accepts them,
// and the one download function with its errors.
import { z } from 'zod';
import type { Locale } from '../i18n/locale';

/** The service's https origin, compiled in. */
export const STATIC_ORIGIN: string = __LARK_STATIC_ORIGIN__;

// Every object is open: keys a schema does not list pass and stay (the engine reads an item's group).
const digits = z.string().regex(/^[0-9]+$/);

export const versionListSchema = z.array(z.string()).min(1);

const imageRef = z.looseObject({ full: z.string(), sprite: z.string(), group: z.string() });

export const championEntrySchema = z.looseObject({
  id: z.string(),
  key: digits,
  name: z.string(),
  title: z.string(),
  tags: z.array(z.string()),
  info: z.looseObject({ attack: z.number(), defense: z.number(), magic: z.number(), difficulty: z.number() }),
  image: imageRef,
});

export const championDocumentSchema = z.looseObject({
  type: z.literal('champion'),
  version: z.string(),
  data: z.record(z.string(), championEntrySchema),
});

export const itemEntrySchema = z.looseObject({
  name: z.string(),
  description: z.string(),
  gold: z.looseObject({ base: z.number(), total: z.number(), sell: z.number(), purchasable: z.boolean() }),
  maps: z.record(digits, z.boolean()),
  tags: z.array(z.string()).optional(),
  from: z.array(digits).optional(),
  into: z.array(digits).optional(),
  image: imageRef,
});

export const itemDocumentSchema = z.looseObject({
  type: z.literal('item'),
  version: z.string(),
  data: z.record(digits, itemEntrySchema),
});

const runeEntrySchema = z.looseObject({ id: z.number(), key: z.string(), name: z.string(), icon: z.string() });

export const runeTreeSchema = z.looseObject({
  id: z.number(),
  key: z.string(),
  name: z.string(),
  icon: z.string(),
  slots: z.array(z.looseObject({ runes: z.array(runeEntrySchema).min(1) })).min(1),
});

export const runeDocumentSchema = z.array(runeTreeSchema).min(1);

export const spellEntrySchema = z.looseObject({
  id: z.string(),
  key: digits,
  name: z.string(),
  modes: z.array(z.string()),
  summonerLevel: z.number(),
  image: imageRef,
});

export const summonerDocumentSchema = z.looseObject({
  type: z.literal('summoner'),
  version: z.string(),
  data: z.record(z.string(), spellEntrySchema),
});

export type ChampionEntry = z.infer<typeof championEntrySchema>;
export type ItemEntry = z.infer<typeof itemEntrySchema>;
export type RuneEntry = z.infer<typeof runeEntrySchema>;
export type RuneTree = z.infer<typeof runeTreeSchema>;
export type SpellEntry = z.infer<typeof spellEntrySchema>;

/** The failure of one download. */
export class StaticDataError extends Error {
  override readonly name = 'StaticDataError';
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

export type FetchFunction = (url: string, init: { headers: Record<string, string> }) => Promise<Response>;

/** Downloads one document and validates it; fails with a StaticDataError. */
export async function fetchStaticJson<S extends z.ZodType>(fetchFn: FetchFunction, url: string, schema: S): Promise<z.output<S>> {
  let response: Response;
  try {
    response = await fetchFn(url, { headers: { Accept: 'application/json' } });
  } catch (cause) {
    throw new StaticDataError(`Network error downloading ${url}`, { cause });
  }
  if (response.status < 200 || response.status > 299) {
    throw new StaticDataError(`HTTP ${response.status} downloading ${url}`);
  }
  let body: unknown;
  try {
    body = await response.json();
  } catch (cause) {
    throw new StaticDataError(`Invalid JSON in ${url}`, { cause });
  }
  const result = schema.safeParse(body);
  if (!result.success) {
    const issue = result.error.issues[0];
    const text = issue ? `${issue.path.map(String).join('.')}: ${issue.message}` : 'unknown issue';
    throw new StaticDataError(`Unexpected format in ${url} (${text})`);
  }
  return result.data;
}

export interface DataVersion {
  readonly major: number;
  readonly minor: number;
  readonly patch: number;
  readonly text: string;
}

const VERSION = /^(\d+)\.(\d+)\.(\d+)$/;

export function parseVersion(text: string): DataVersion | null {
  const match = VERSION.exec(text);
  if (!match) return null;
  return { major: Number(match[1]), minor: Number(match[2]), patch: Number(match[3]), text };
}

/** The first usable entry of the service's list, in its order. */
export function chooseVersion(list: readonly string[]): DataVersion {
  for (const entry of list) {
    const version = parseVersion(entry);
    if (version) return version;
  }
  throw new Error('versions.json has no parseable Data Dragon version');
}

// The game's own patch names run ten ahead of the data versions from 15 on.
const LABEL_SHIFT_FROM = 15;
const LABEL_SHIFT = 10;

/** The patch label of a data version: 15.24.1 is 25.24, 14.23.1 is 14.23. */
export function patchLabel(version: string): string {
  const parsed = parseVersion(version);
  if (!parsed) return version;
  const major = parsed.major >= LABEL_SHIFT_FROM ? parsed.major + LABEL_SHIFT : parsed.major;
  return `${major}.${parsed.minor}`;
}

export type StaticDocument = 'champion' | 'runesReforged' | 'item' | 'summoner';

export const staticUrls = {
  versions: (base = STATIC_ORIGIN) => `${base}/api/versions.json`,
  document: (version: string, locale: Locale, name: StaticDocument, base = STATIC_ORIGIN) =>
    `${base}/cdn/${version}/data/${locale}/${name}.json`,
  championImage: (version: string, file: string, base = STATIC_ORIGIN) =>
    `${base}/cdn/${encodeURIComponent(version)}/img/champion/${encodeURIComponent(file)}`,
  itemImage: (version: string, itemId: number, base = STATIC_ORIGIN) => `${base}/cdn/${version}/img/item/${itemId}.png`,
  runeImage: (icon: string, base = STATIC_ORIGIN) => `${base}/cdn/img/${icon}`,
  spellImage: (version: string, file: string, base = STATIC_ORIGIN) => `${base}/cdn/${version}/img/spell/${file}`,
};

/** The web view's fetch, looked up at each call. */
export const webFetch: FetchFunction = (url, init) => globalThis.fetch(url, init);
