// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mediaUrl } from '@/api';
import { AvatarImage } from './AvatarImage';

const proxied = vi.fn((url: string | undefined) => ({
  src: url ? `blob:proxied-${url}` : null,
  failed: !url,
}));
vi.mock('@/conversations/render', () => ({ useProxiedImage: (url: string | undefined) => proxied(url) }));

afterEach(cleanup);

describe('an avatar picture', () => {
  it.each([
    { url: '/api/files/k/me.png', src: mediaUrl('/api/files/k/me.png'), proxy: undefined },
    {
      url: 'https://pics.example/me.png',
      src: 'blob:proxied-https://pics.example/me.png',
      proxy: 'https://pics.example/me.png',
    },
    { url: 'http://pics.example/me.png', src: null, proxy: undefined },
    { url: '//pics.example/me.png', src: null, proxy: undefined },
    { url: 'javascript:alert(1)', src: null, proxy: undefined },
    { url: null, src: null, proxy: undefined },
  ])('$url goes to $src', ({ url, src, proxy }) => {
    proxied.mockClear();
    const { container } = render(<AvatarImage url={url} initial="A" />);
    expect(container.querySelector('img')?.getAttribute('src') ?? null).toBe(src);
    if (!src) expect(container.textContent).toBe('A');
    expect(proxied).toHaveBeenLastCalledWith(proxy);
  });
});
