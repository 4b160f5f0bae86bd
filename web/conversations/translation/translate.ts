// The translate request and how its failures read to the user.
import { api, isApiError } from '@/api/request';
import { translationCache, translationKey, type Translation } from './TranslationCache';

export type TranslationFailure = 'unavailable' | 'busy' | 'credit' | 'failed';

export class TranslationError extends Error {
  constructor(readonly reason: TranslationFailure) {
    super(reason);
    this.name = 'TranslationError';
  }
}

export function failureReason(error: unknown): TranslationFailure {
  if (error instanceof TranslationError) return error.reason;
  if (!isApiError(error)) return 'failed';
  if (error.message === 'translate_unavailable' || error.status === 404 || error.status === 405) {
    return 'unavailable';
  }
  if (error.message === 'translate_busy') return 'busy';
  if (error.message === 'translate_credit_required' || error.status === 402) return 'credit';
  return 'failed';
}

/** A server answer without a text is a failure; the source defaults to "und". */
export function readTranslation(body: unknown): Translation {
  const record = (typeof body === 'object' && body !== null ? body : {}) as Record<string, unknown>;
  if (typeof record.text !== 'string') throw new TranslationError('failed');
  return {
    text: record.text,
    source: typeof record.source === 'string' && record.source ? record.source : 'und',
    same: record.same === true,
  };
}

export function translateMessage(messageId: string, body: string, locale: string): Promise<Translation> {
  return translationCache.load(translationKey(messageId, locale, body), async () =>
    readTranslation(
      await api.post(`/messages/${encodeURIComponent(messageId)}/translate`, { target: locale }),
    ),
  );
}
