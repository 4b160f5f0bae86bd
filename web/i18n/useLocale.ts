import { useCallback, useMemo, useSyncExternalStore } from 'react';
import type { ReactNode } from 'react';
import type { Params } from './interpolate';
import type { Locale } from './locales';
import { getEffectiveLocale, getVersion, subscribe } from './state';
import { keyText, phraseText, richText } from './translate';

// The snapshot includes the bundle version so a merged bundle redraws screens even when the locale is unchanged.
const snapshot = () => `${getEffectiveLocale()}|${getVersion()}`;

export function useLocale(): Locale {
  const snap = useSyncExternalStore(subscribe, snapshot, snapshot);
  return snap.slice(0, snap.indexOf('|')) as Locale;
}

/** Text functions bound to the effective locale; components re-render when it or its bundle changes. */
export function useT() {
  const snap = useSyncExternalStore(subscribe, snapshot, snapshot);
  const locale = snap.slice(0, snap.indexOf('|')) as Locale;
  const t = useCallback((key: string, params?: Params | null) => keyText(locale, key, params), [snap]); // eslint-disable-line react-hooks/exhaustive-deps
  const p = useCallback(
    (phrase: string, params?: Params | null) => phraseText(locale, phrase, params),
    [snap], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const rich = useCallback(
    (phrase: string, elements: Record<string, ReactNode>, params?: Params | null) =>
      richText(locale, phrase, elements, params),
    [snap], // eslint-disable-line react-hooks/exhaustive-deps
  );
  return useMemo(() => ({ locale, t, p, rich }), [locale, t, p, rich]);
}
