export { I18nProvider, useI18n, type I18nValue } from './I18nProvider';
export { makeTranslator, type TextKey, type TextParams, type Translator } from './translator';
export { LOCALES, LOCALE_NAMES, isLocale, type Locale } from './locale';
export {
  REASON_CODES, formatClock, formatCount, formatDate, formatDecimal, formatDelta, formatPercent, formatReason,
  roleKey, secondsLeft, type Reason, type ReasonCode, type ReasonContext,
} from './format';
