// Renders a view inside the language provider, in the language a test asks for.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import type { ShellSettings } from '../host/shellServices';
import { I18nProvider } from '../i18n/I18nProvider';
import type { Locale } from '../i18n/locale';

export function renderIn(locale: Locale, ui: ReactElement) {
  localStorage.setItem('larkspiral.locale', locale);
  // As a wrapper, so `rerender` keeps the provider (and its language) around the new element.
  return render(ui, { wrapper: I18nProvider });
}

/** Shell settings of a plain browser (`available` false) or of the host. */
export function shellSettings(overrides: Partial<ShellSettings> = {}) {
  return {
    available: false,
    autostart: null,
    closeToTray: false,
    setAutostart: vi.fn<ShellSettings['setAutostart']>(),
    setCloseToTray: vi.fn<ShellSettings['setCloseToTray']>(),
    ...overrides,
  } satisfies ShellSettings;
}
