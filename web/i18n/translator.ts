import { en_US, type TextKey } from './catalogue/en_US';
import { es_ES } from './catalogue/es_ES';
import type { Locale } from './locale';

export type { TextKey };

/** Named values for a template's placeholders. */
export type TextParams = Readonly<Record<string, string | number>>;

/**
 * Translates a key. Keys are usually catalogue keys, but keys built at run time
 * from a code set may name no entry; those come back as the key itself.
 */
export type Translator = (key: string, params?: TextParams) => string;

export const CATALOGUE: Readonly<Record<Locale, Readonly<Record<TextKey, string>>>> = { en_US, es_ES };

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Fills `{name}` placeholders in one pass, so inserted values are never scanned again. */
export function fillTemplate(template: string, params: TextParams | undefined): string {
  if (!params) return template;
  return template.replace(PLACEHOLDER, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return value === undefined ? whole : String(value);
  });
}

export function makeTranslator(locale: Locale): Translator {
  const table: Readonly<Record<string, string>> = CATALOGUE[locale];
  return (key, params) => {
    const template = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
    return template === undefined ? key : fillTemplate(template, params);
  };
}
