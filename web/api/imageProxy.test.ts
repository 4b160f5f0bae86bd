import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchProxiedImage, ImageProxyCache, imageProxyUrl } from './imageProxy';
import { setServerOrigin } from './origin';
import { sessionToken } from './session';

afterEach(() => {
  vi.unstubAllGlobals();
  setServerOrigin(null);
  sessionToken.clear();
});

describe('image proxy', () => {
  it('builds the proxy URL on the API base with the outside URL encoded', () => {
    expect(imageProxyUrl('https://img.example/a b.png?x=1&y=2')).toBe(
      '/api/image-proxy?url=https%3A%2F%2Fimg.example%2Fa%20b.png%3Fx%3D1%26y%3D2',
    );
    setServerOrigin('https://chat.example.test');
    expect(imageProxyUrl('https://i.test/p')).toBe(
      'https://chat.example.test/api/image-proxy?url=https%3A%2F%2Fi.test%2Fp',
    );
  });

  it.each([
    [200, 'image/PNG; charset=binary', null],
    [200, 'image/webp', null],
    [200, 'image/svg+xml', 'not an image'],
    [200, 'text/html', 'not an image'],
    [502, 'image/png', 'image proxy 502'],
  ])('status %i with %s → %s', async (status, type, error) => {
    sessionToken.set('tok');
    const fetchMock = vi.fn(async () => new Response('bytes', { status, headers: { 'content-type': type } }));
    vi.stubGlobal('fetch', fetchMock);
    const result = fetchProxiedImage('https://img.example/x.png');
    if (error) await expect(result).rejects.toThrow(error);
    else await expect(result).resolves.toHaveProperty('size', 5);
    expect(fetchMock).toHaveBeenCalledWith(expect.any(String), {
      headers: { authorization: 'Bearer tok' },
      credentials: 'omit',
      referrerPolicy: 'no-referrer',
    });
  });
});

describe('ImageProxyCache', () => {
  function cache(capacity: number) {
    const revoked: string[] = [];
    let n = 0;
    const load = vi.fn(async (url: string) => new Blob([url]));
    const store = new ImageProxyCache(capacity, load, {
      create: () => `blob:${++n}`,
      revoke: (u) => revoked.push(u),
    });
    return { store, load, revoked };
  }

  it('shares a load in flight and serves repeats from the cache', async () => {
    const { store, load } = cache(2);
    const [a, b] = await Promise.all([store.acquire('u1'), store.acquire('u1')]);
    expect(a).toBe(b);
    await expect(store.acquire('u1')).resolves.toBe(a);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('evicts the least recently used entry and releases its object URL', async () => {
    const { store, revoked } = cache(2);
    const u1 = await store.acquire('u1');
    await store.acquire('u2');
    await store.acquire('u1'); // u2 is now the oldest
    await store.acquire('u3');
    expect(revoked).toEqual(['blob:2']);
    expect(store.peek('u1')).toBe(u1);
    expect(store.peek('u2')).toBeUndefined();
    expect(store.size).toBe(2);
  });

  it('forgets a failed load so the next request tries again', async () => {
    const { store, load } = cache(2);
    load.mockRejectedValueOnce(new Error('image proxy 502'));
    await expect(store.acquire('u1')).rejects.toThrow('image proxy 502');
    await expect(store.acquire('u1')).resolves.toBe('blob:1');
  });
});
