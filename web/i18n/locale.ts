/** The interface language; also the language folder of the static-data service. */
export type Locale = 'es_ES' | 'en_US';

/** Offered in this order by the language selector, under these untranslated names. */
export const LOCALES: readonly Locale[] = ['es_ES', 'en_US'];
export const LOCALE_NAMES: Readonly<Record<Locale, string>> = { es_ES: 'Español', en_US: 'English' };

export const LOCALE_STORAGE_KEY = 'larkspiral.locale';

export function isLocale(value: unknown): value is Locale {
  return value === 'es_ES' || value === 'en_US';
}

/**
 * The language at start: the stored choice when it is exactly one of the two
 * languages, else Spanish for any "es" browser language, else English.
 */
export function chooseInitialLocale(stored: string | null, preferredTag: string | null | undefined): Locale {
  if (isLocale(stored)) return stored;
  if (preferredTag && preferredTag.slice(0, 2).toLowerCase() === 'es') return 'es_ES';
  return 'en_US';
}

/** The document language for a locale: "es" or "en". */
export function documentLanguage(locale: Locale): string {
  return locale.slice(0, 2);
}

/** Locale tag for percentages and counts. */
export function numberLocaleTag(locale: Locale): string {
  return locale === 'es_ES' ? 'es-ES' : 'en-GB';
}

/** Locale tag for dates and the post-game decimals. */
export function dateLocaleTag(locale: Locale): string {
  return locale.replace('_', '-');
}
