// One message's translation state: shown only while the locale and the body are the ones it was made for.
import { useCallback, useRef, useState } from 'react';
import { failureReason, translateMessage, type TranslationFailure } from './translate';
import type { Translation } from './TranslationCache';
import { bodyFingerprint } from './fingerprint';

export type TranslationState =
  | { kind: 'hidden' }
  | { kind: 'loading' }
  | { kind: 'shown'; translation: Translation; target: string }
  | { kind: 'error'; reason: TranslationFailure };

interface Stamped {
  state: TranslationState;
  locale: string;
  fingerprint: string;
}

export function useMessageTranslation(messageId: string, body: string, locale: string) {
  const [stamped, setStamped] = useState<Stamped | null>(null);
  const busy = useRef(false);
  const fingerprint = bodyFingerprint(body);
  // An edit or a language change makes whatever was shown stale; it simply stops showing.
  const current: TranslationState =
    stamped && stamped.locale === locale && stamped.fingerprint === fingerprint
      ? stamped.state
      : { kind: 'hidden' };

  const run = useCallback(() => {
    if (busy.current) return;
    busy.current = true;
    const stamp = { locale, fingerprint };
    setStamped({ ...stamp, state: { kind: 'loading' } });
    translateMessage(messageId, body, locale)
      .then((translation) => setStamped({ ...stamp, state: { kind: 'shown', translation, target: locale } }))
      .catch((error: unknown) =>
        setStamped({ ...stamp, state: { kind: 'error', reason: failureReason(error) } }),
      )
      .finally(() => {
        busy.current = false;
      });
  }, [messageId, body, locale, fingerprint]);

  const toggle = useCallback(() => {
    if (current.kind === 'loading') return;
    if (current.kind === 'shown') {
      setStamped(null);
      return;
    }
    run();
  }, [current.kind, run]);

  const hide = useCallback(() => setStamped(null), []);

  return { state: current, toggle, retry: run, hide };
}
