// Link previews under a message: which links qualify, what of the server's answer is trusted, and a
// cache per signed-in identity so one account's previews are never shown to another.
import { api, ApiError, apiBase, authMode, sessionToken } from '@/api';
import { linkTargets } from './markdown';
import { isSafeHttpsUrl, parseSafeUrl } from './safeUrl';

export interface LinkPreview {
  host: string;
  title?: string;
  description?: string;
  siteName?: string;
  image?: string;
}

export const MAX_PREVIEWS = 3;

/** Up to three distinct outside web links of a body, fragments removed, own and API origins skipped. */
export function previewUrls(bodyMd: string, ownOrigins: readonly string[]): string[] {
  const urls: string[] = [];
  for (const target of linkTargets(bodyMd)) {
    const safe = parseSafeUrl(target, ['http', 'https']);
    if (!safe) continue;
    let origin: string;
    try {
      origin = new URL(safe.withoutFragment).origin;
    } catch {
      continue;
    }
    if (ownOrigins.includes(origin) || urls.includes(safe.withoutFragment)) continue;
    urls.push(safe.withoutFragment);
    if (urls.length === MAX_PREVIEWS) break;
  }
  return urls;
}

// Controls and bidirectional overrides could make a preview read differently from what it is.
// eslint-disable-next-line no-control-regex -- control characters are exactly what is removed
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/g;

function cleanText(value: unknown, max: number): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = [
    ...value
      .replace(/[\s\u0085]+/g, ' ')
      .replace(CONTROLS, '')
      .trim(),
  ]
    .slice(0, max)
    .join('')
    .trim();
  return text === '' ? undefined : text;
}

export function validatePreview(raw: unknown): LinkPreview | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.host !== 'string') return null;
  const host = r.host.toLowerCase();
  if (/[/?#:@]/.test(host) || !isSafeHttpsUrl(`https://${host}`)) return null;
  const preview: LinkPreview = { host };
  const title = cleanText(r.title, 150);
  const description = cleanText(r.description, 300);
  const siteName = cleanText(r.siteName, 60);
  if (title) preview.title = title;
  if (description) preview.description = description;
  if (siteName) preview.siteName = siteName;
  if (typeof r.image === 'string' && isSafeHttpsUrl(r.image)) preview.image = r.image;
  return preview.title || preview.siteName ? preview : null;
}

const ENTRY_LIMIT = 500;
const TITLED_TTL_MS = 3_600_000;
const UNTITLED_TTL_MS = 300_000;

interface Entry {
  preview: LinkPreview | null;
  expires: number;
}

export class LinkPreviewCache {
  private readonly entries = new Map<string, Entry>();
  private readonly inFlight = new Map<string, Promise<LinkPreview | null>>();
  private disabled = false;

  constructor(
    private readonly load: (url: string) => Promise<unknown>,
    private readonly now: () => number = Date.now,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  get isDisabled(): boolean {
    return this.disabled;
  }

  lookup(url: string): Promise<LinkPreview | null> {
    if (this.disabled) return Promise.resolve(null);
    const entry = this.entries.get(url);
    if (entry && entry.expires > this.now()) {
      this.entries.delete(url);
      this.entries.set(url, entry);
      return Promise.resolve(entry.preview);
    }
    if (entry) this.entries.delete(url);
    const pending = this.inFlight.get(url);
    if (pending) return pending;
    const loading = this.load(url)
      .then(validatePreview, (error: unknown) => {
        if (error instanceof ApiError && error.message === 'link_preview_disabled') {
          this.disabled = true;
          this.entries.clear();
        }
        return null;
      })
      .then((preview) => {
        if (!this.disabled) this.store(url, preview);
        return this.disabled ? null : preview;
      })
      .finally(() => this.inFlight.delete(url));
    this.inFlight.set(url, loading);
    return loading;
  }

  private store(url: string, preview: LinkPreview | null): void {
    this.entries.set(url, {
      preview,
      expires: this.now() + (preview?.title ? TITLED_TTL_MS : UNTITLED_TTL_MS),
    });
    while (this.entries.size > ENTRY_LIMIT) this.entries.delete(this.entries.keys().next().value as string);
  }
}

async function loadPreview(url: string): Promise<unknown> {
  const answer = await api.get<{ preview?: unknown }>(`/link-preview?url=${encodeURIComponent(url)}`);
  return answer?.preview ?? null;
}

const CACHE_LIMIT = 4;
const caches = new Map<string, LinkPreviewCache>();

/** The cache of the current identity: API base, bearer token (or "cookie") and viewing member. */
export function linkPreviewCacheFor(
  memberId: string,
  load: (url: string) => Promise<unknown> = loadPreview,
): LinkPreviewCache {
  const credential = authMode() === 'token' ? (sessionToken.get() ?? '') : 'cookie';
  const key = JSON.stringify([apiBase(), credential, memberId]);
  let cache = caches.get(key);
  if (!cache) {
    cache = new LinkPreviewCache(load);
    caches.set(key, cache);
    while (caches.size > CACHE_LIMIT) caches.delete(caches.keys().next().value as string);
  }
  return cache;
}
