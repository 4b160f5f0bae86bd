// Localization: the effective locale, keyed and phrase texts, language bundles and the server mirror.
import { loadLanguageBundle } from './bundles';
import { applyLocale, getEffectiveLocale, subscribe } from './state';

export { LOCALES, isLocale, isRtl, localeLabel, normalizeLocale, resolveSystemLocale } from './locales';
export type { Locale, Preference } from './locales';
export type { Params } from './interpolate';
export {
  applyLocale,
  getEffectiveLocale,
  getPreference,
  getSystemLocale,
  setPreference,
  setSystemLocales,
  subscribe,
} from './state';
export { keyText, phraseText, richText, translateKey, translatePhrase, translateRich } from './translate';
export { loadLanguageBundle } from './bundles';
export { billingDictionary, workspaceDictionary, presentKeyedDictionaries } from './dictionaries';
export { useLocale, useT } from './useLocale';
export { formatDate, formatDateTime, formatTime, intlLocale, firstDayOfWeek } from './format';

let initialised = false;

/**
 * Sets the document language and direction from what is known before boot, and keeps the effective
 * language's bundle loading on every locale change (a failed load is retried on the next one).
 */
export function initLocalization(): void {
  if (initialised) return;
  initialised = true;
  subscribe(() => {
    void loadLanguageBundle(getEffectiveLocale());
  });
  applyLocale();
}

/** Boot awaits this once so the first drawing is already in the right language. */
export function loadEffectiveLocaleBundle(): Promise<void> {
  return loadLanguageBundle(getEffectiveLocale());
}
