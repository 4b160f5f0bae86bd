import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api/request';
import { bodyFingerprint } from './fingerprint';
import { TranslationCache, translationKey } from './TranslationCache';
import { failureReason, readTranslation, TranslationError } from './translate';

describe('body fingerprint', () => {
  it.each([
    ['', '0.45h'],
    ['abc', '3.3772q3'],
  ])('%j → %s', (text, print) => {
    expect(bodyFingerprint(text)).toBe(print);
  });

  it('wraps to 32 bits and prints the unsigned value, counting UTF-16 units', () => {
    // Reference in exact integer arithmetic, reduced modulo 2^32 at the end.
    const reference = (text: string) => {
      let hash = 5381n;
      for (let i = 0; i < text.length; i += 1) hash = hash * 33n + BigInt(text.charCodeAt(i));
      return `${text.length}.${(hash % 2n ** 32n).toString(36)}`;
    };
    for (const text of ['x'.repeat(1000) + '😀', 'Hello, 세계', 'zzzzzzzz']) {
      expect(bodyFingerprint(text)).toBe(reference(text));
    }
  });

  it('keys by message, locale and body so an edit asks again', () => {
    expect(translationKey('m1', 'ko', 'abc')).toBe('m1|ko|3.3772q3');
    expect(translationKey('m1', 'ko', 'abc!')).not.toBe(translationKey('m1', 'ko', 'abc'));
  });
});

describe('TranslationCache', () => {
  const result = (text: string) => ({ text, source: 'en', same: false });

  it('evicts the oldest inserted entry beyond its limit', () => {
    const cache = new TranslationCache(2);
    cache.set('a', result('A'));
    cache.set('b', result('B'));
    cache.get('a');
    cache.set('c', result('C'));
    expect([cache.get('a'), cache.get('b')?.text, cache.get('c')?.text]).toEqual([undefined, 'B', 'C']);
  });

  it('shares one request per key, caches its answer and forgets a failure', async () => {
    const cache = new TranslationCache();
    const fetch = vi.fn(() => Promise.resolve(result('T')));
    const [x, y] = await Promise.all([cache.load('k', fetch), cache.load('k', fetch)]);
    expect(x).toBe(y);
    await cache.load('k', fetch);
    expect(fetch).toHaveBeenCalledTimes(1);

    const failing = vi.fn(() => Promise.reject(new Error('down')));
    await expect(cache.load('f', failing)).rejects.toThrow('down');
    await expect(cache.load('f', failing)).rejects.toThrow('down');
    expect(failing).toHaveBeenCalledTimes(2);
  });
});

describe('translation answers and failures', () => {
  it.each([
    [new ApiError('translate_unavailable', 503, {}), 'unavailable'],
    [new ApiError('http_404', 404, {}), 'unavailable'],
    [new ApiError('http_405', 405, {}), 'unavailable'],
    [new ApiError('translate_busy', 429, {}), 'busy'],
    [new ApiError('translate_credit_required', 400, {}), 'credit'],
    [new ApiError('http_402', 402, {}), 'credit'],
    [new ApiError('http_500', 500, {}), 'failed'],
    [new TypeError('network'), 'failed'],
    [new TranslationError('failed'), 'failed'],
  ])('%s → %s', (error, reason) => {
    expect(failureReason(error)).toBe(reason);
  });

  it('needs a text, defaults the source and believes "same" only when it is true', () => {
    expect(readTranslation({ text: 'hola', same: 'yes' })).toEqual({
      text: 'hola',
      source: 'und',
      same: false,
    });
    expect(readTranslation({ text: 'x', source: 'ko', same: true })).toEqual({
      text: 'x',
      source: 'ko',
      same: true,
    });
    expect(() => readTranslation({ source: 'ko' })).toThrow(TranslationError);
  });
});
