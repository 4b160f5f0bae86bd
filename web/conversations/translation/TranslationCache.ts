// Translations already fetched, so scrolling back or re-opening a translation costs no request. Bounded,
// oldest-inserted out first; concurrent asks for the same translation share one request.
import { bodyFingerprint } from './fingerprint';

export interface Translation {
  text: string;
  source: string;
  same: boolean;
}

export const TRANSLATION_CACHE_LIMIT = 500;

export function translationKey(messageId: string, locale: string, body: string): string {
  return `${messageId}|${locale}|${bodyFingerprint(body)}`;
}

export class TranslationCache {
  private readonly results = new Map<string, Translation>();
  private readonly pending = new Map<string, Promise<Translation>>();

  constructor(private readonly limit = TRANSLATION_CACHE_LIMIT) {}

  get(key: string): Translation | undefined {
    return this.results.get(key);
  }

  get size(): number {
    return this.results.size;
  }

  set(key: string, value: Translation): void {
    this.results.delete(key);
    this.results.set(key, value);
    while (this.results.size > this.limit) {
      const oldest = this.results.keys().next().value;
      if (oldest === undefined) break;
      this.results.delete(oldest);
    }
  }

  /** The cached result, or the one request in flight for the key, or a new one from `fetch`. */
  load(key: string, fetch: () => Promise<Translation>): Promise<Translation> {
    const cached = this.results.get(key);
    if (cached) return Promise.resolve(cached);
    const running = this.pending.get(key);
    if (running) return running;
    const request = fetch()
      .then((result) => {
        this.set(key, result);
        return result;
      })
      .finally(() => this.pending.delete(key));
    this.pending.set(key, request);
    return request;
  }

  clear(): void {
    this.results.clear();
    this.pending.clear();
  }
}

export const translationCache = new TranslationCache();
