import type { Translator } from '../../i18n';

/** Refusals with a sentence of their own; every other code is named in the generic text. */
const OWN_TEXT: ReadonlySet<string> = new Set(['FORBIDDEN', 'NOT_FOUND', 'RIOT_UNAVAILABLE']);

export function linkErrorText(code: string, t: Translator): string {
  return OWN_TEXT.has(code) ? t(`account.error.${code}`) : t('account.error.generic', { code });
}
