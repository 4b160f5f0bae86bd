// Pictures from outside hosts are loaded through the server so the page never contacts third parties
// directly. In token mode the image element cannot authenticate, so the client fetches the bytes itself
// and shows them from an object URL.
import { authMode } from './authMode';
import { apiBase } from './origin';
import { sessionToken } from './session';

const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);

export function imageProxyUrl(outsideUrl: string): string {
  return `${apiBase().replace(/\/$/, '')}/image-proxy?url=${encodeURIComponent(outsideUrl)}`;
}

/** Fetches a proxied image with the bearer token, no cookies and no referrer. */
export async function fetchProxiedImage(outsideUrl: string): Promise<Blob> {
  const headers: Record<string, string> = {};
  const token = sessionToken.get();
  if (token) headers.authorization = `Bearer ${token}`;
  const response = await fetch(imageProxyUrl(outsideUrl), {
    headers,
    credentials: 'omit',
    referrerPolicy: 'no-referrer',
  });
  if (!response.ok) throw new Error(`image proxy ${response.status}`);
  const type = (response.headers.get('content-type') ?? '').split(';')[0]!.trim().toLowerCase();
  if (!IMAGE_TYPES.has(type)) throw new Error('not an image');
  return response.blob();
}

interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

const browserObjectUrls: ObjectUrls = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

/**
 * Object URLs of proxied images, least recently used out first. Evicted URLs are released so a long
 * session does not keep every picture it ever showed in memory. Loads of one URL in flight are shared.
 */
export class ImageProxyCache {
  private readonly entries = new Map<string, string>();
  private readonly inFlight = new Map<string, Promise<string>>();

  constructor(
    private readonly capacity = 48,
    private readonly load: (url: string) => Promise<Blob> = fetchProxiedImage,
    private readonly urls: ObjectUrls = browserObjectUrls,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  peek(url: string): string | undefined {
    return this.entries.get(url);
  }

  acquire(url: string): Promise<string> {
    const cached = this.entries.get(url);
    if (cached !== undefined) {
      this.entries.delete(url);
      this.entries.set(url, cached);
      return Promise.resolve(cached);
    }
    const pending = this.inFlight.get(url);
    if (pending) return pending;
    const loading = this.load(url)
      .then((blob) => {
        const objectUrl = this.urls.create(blob);
        this.entries.set(url, objectUrl);
        while (this.entries.size > this.capacity) {
          const [oldest, oldUrl] = this.entries.entries().next().value as [string, string];
          this.entries.delete(oldest);
          this.urls.revoke(oldUrl);
        }
        return objectUrl;
      })
      .finally(() => this.inFlight.delete(url));
    this.inFlight.set(url, loading);
    return loading;
  }
}

export const imageProxyCache = new ImageProxyCache();

/** The image source for an outside picture: the proxy URL itself in cookie mode, else an object URL. */
export function proxiedImageSource(outsideUrl: string): Promise<string> {
  if (authMode() === 'cookie') return Promise.resolve(imageProxyUrl(outsideUrl));
  return imageProxyCache.acquire(outsideUrl);
}
