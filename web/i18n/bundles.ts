import { mergeBundle, type LanguageBundle } from './dictionaries';
import type { Locale } from './locales';
import { bumpVersion } from './state';

// One lazily loaded chunk per language; English has none because it is built in.
const modules = import.meta.glob<{ default: LanguageBundle }>('./bundles/*.json');

const loaded = new Set<Locale>();
const inFlight = new Map<Locale, Promise<void>>();

export function bundleLoader(code: Locale): (() => Promise<{ default: LanguageBundle }>) | undefined {
  return modules[`./bundles/${code}.json`];
}

export function isBundleLoaded(code: Locale): boolean {
  return loaded.has(code);
}

/** Loads and merges a language's bundle once; concurrent callers share the load, and a failure is forgotten. */
export function loadLanguageBundle(code: Locale): Promise<void> {
  const load = bundleLoader(code);
  if (!load || loaded.has(code)) return Promise.resolve();
  const pending = inFlight.get(code);
  if (pending) return pending;
  const promise = load()
    .then((mod) => {
      mergeBundle(code, mod.default);
      loaded.add(code);
      bumpVersion();
    })
    .catch(() => {
      // The language stays on its core texts; the next locale notification tries again.
    })
    .finally(() => inFlight.delete(code));
  inFlight.set(code, promise);
  return promise;
}
