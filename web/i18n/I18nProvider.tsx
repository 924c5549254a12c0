import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { chooseInitialLocale, documentLanguage, LOCALE_STORAGE_KEY, type Locale } from './locale';
import { makeTranslator, type Translator } from './translator';

/** What every view gets from the language provider. */
export interface I18nValue {
  readonly locale: Locale;
  readonly t: Translator;
  readonly setLocale: (locale: Locale) => void;
}

const I18nContext = createContext<I18nValue | null>(null);

function readStoredLocale(): string | null {
  try {
    return globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

function preferredLanguage(): string | null {
  return typeof navigator === 'undefined' ? null : (navigator.language ?? null);
}

export function I18nProvider({ children }: { readonly children: ReactNode }) {
  const [locale, setCurrent] = useState<Locale>(() => chooseInitialLocale(readStoredLocale(), preferredLanguage()));

  useEffect(() => {
    if (typeof document !== 'undefined') document.documentElement.lang = documentLanguage(locale);
  }, [locale]);

  const setLocale = useCallback((next: Locale) => {
    try {
      globalThis.localStorage?.setItem(LOCALE_STORAGE_KEY, next);
    } catch {
      // A storage that refuses the write still lets the player switch for this session.
    }
    setCurrent(next);
  }, []);

  const value = useMemo<I18nValue>(() => ({ locale, t: makeTranslator(locale), setLocale }), [locale, setLocale]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  const value = useContext(I18nContext);
  if (!value) throw new Error('useI18n must be used inside I18nProvider');
  return value;
}
