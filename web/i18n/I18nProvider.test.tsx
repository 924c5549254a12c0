// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nProvider, useI18n } from './I18nProvider';
import { chooseInitialLocale } from './locale';

describe('language at start', () => {
  it.each([
    [null, 'ES-mx', 'es_ES'],
    [null, 'es', 'es_ES'],
    [null, 'pt-BR', 'en_US'],
    [null, null, 'en_US'],
    ['en_GB', 'es-ES', 'es_ES'],
    ['en_US', 'es-ES', 'en_US'],
    ['es_ES', 'en-US', 'es_ES'],
  ] as const)('stored %s, browser %s → %s', (stored, tag, expected) => {
    expect(chooseInitialLocale(stored, tag)).toBe(expected);
  });
});

function Probe() {
  const { t, locale, setLocale } = useI18n();
  return (
    <button type="button" onClick={() => setLocale(locale === 'es_ES' ? 'en_US' : 'es_ES')}>
      {t('view.home.title')}
    </button>
  );
}

describe('I18nProvider', () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
  });

  it('stores a chosen language, relabels at once and sets the document language', () => {
    localStorage.setItem('larkspiral.locale', 'es_ES');
    render(<I18nProvider><Probe /></I18nProvider>);
    expect(screen.getByRole('button').textContent).toBe('Inicio');
    expect(document.documentElement.lang).toBe('es');
    act(() => screen.getByRole('button').click());
    expect(screen.getByRole('button').textContent).toBe('Home');
    expect(localStorage.getItem('larkspiral.locale')).toBe('en_US');
    expect(document.documentElement.lang).toBe('en');
  });

  it('writes nothing at start', () => {
    render(<I18nProvider><Probe /></I18nProvider>);
    expect(localStorage.getItem('larkspiral.locale')).toBeNull();
  });

  it('refuses use outside the provider', () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<Probe />)).toThrow('useI18n must be used inside I18nProvider');
    } finally {
      console.error = quiet;
    }
  });
});
