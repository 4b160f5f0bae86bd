import { isRtl, resolveSystemLocale, type Locale, type Preference } from './locales';
import { parsePreference, PREFERENCE_KEY, readStoredPreference, storePreference } from './preference';

// Page-wide locale state. The preference lives in local storage; an in-memory copy, once set, wins so that
// a failing storage still lets the user switch language for this page. The stored value is read once: every
// text drawn asks for the locale, and a storage read per text was a measurable share of scrolling. Another
// window's change arrives as a storage event and replaces the copy.
let memoryPreference: Preference | null = null;
let systemLocales: string[] = [];
let version = 0;
const listeners = new Set<() => void>();
let windowListenersInstalled = false;

export function getPreference(): Preference {
  memoryPreference ??= readStoredPreference();
  return memoryPreference;
}

function browserLanguages(): { list: readonly string[]; language: string | undefined } {
  if (typeof navigator === 'undefined') return { list: [], language: undefined };
  return { list: navigator.languages ?? [], language: navigator.language };
}

export function getSystemLocale(): Locale {
  const browser = browserLanguages();
  return resolveSystemLocale(systemLocales, browser.list, browser.language);
}

export function getEffectiveLocale(): Locale {
  const preference = getPreference();
  return preference === 'system' ? getSystemLocale() : preference;
}

/** Bumped after each bundle merge so subscribed screens redraw with the new texts. */
export function getVersion(): number {
  return version;
}

function notify(): void {
  for (const listener of [...listeners]) listener();
}

/** Writes the effective locale onto the document and tells every subscriber. */
export function applyLocale(): void {
  const locale = getEffectiveLocale();
  if (typeof document !== 'undefined') {
    document.documentElement.lang = locale;
    document.documentElement.dir = isRtl(locale) ? 'rtl' : 'ltr';
  }
  notify();
}

export function setPreference(value: Preference): void {
  memoryPreference = value;
  storePreference(value);
  applyLocale();
}

export function setSystemLocales(locales: readonly unknown[]): void {
  systemLocales = locales.filter((l): l is string => typeof l === 'string' && l.length > 0);
  applyLocale();
}

export function bumpVersion(): void {
  version += 1;
  notify();
}

function onStorage(event: StorageEvent): void {
  if (event.storageArea !== null && event.storageArea !== window.localStorage) return;
  // A null key means another window cleared storage, which resets the choice to "system".
  if (event.key !== null && event.key !== PREFERENCE_KEY) return;
  memoryPreference = event.key === null ? 'system' : parsePreference(event.newValue);
  applyLocale();
}

function onLanguageChange(): void {
  if (getPreference() === 'system') applyLocale();
}

export function subscribe(listener: () => void): () => void {
  if (!windowListenersInstalled && typeof window !== 'undefined') {
    windowListenersInstalled = true;
    window.addEventListener('storage', onStorage);
    window.addEventListener('languagechange', onLanguageChange);
  }
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Test seam: forget the in-memory state between cases. */
export function resetLocaleStateForTests(): void {
  memoryPreference = null;
  systemLocales = [];
  listeners.clear();
}
