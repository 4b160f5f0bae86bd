import { describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import { acceptablePhoto, applyUserAnswer } from './accountCache';

const bytes = (...parts: (string | number[])[]) =>
  new Blob(parts.map((p) => (typeof p === 'string' ? p : new Uint8Array(p))));

describe('photo rules', () => {
  it.each([
    ['a PNG', bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0]), true],
    ['a JPEG', bytes([0xff, 0xd8, 0xff, 0xe0]), true],
    ['a GIF', bytes('GIF89a'), true],
    ['a WebP', bytes('RIFF', [0, 0, 0, 0], 'WEBP'), true],
    ['a RIFF that is not WebP', bytes('RIFF', [0, 0, 0, 0], 'WAVE'), false],
    ['an SVG', bytes('<svg xmlns="http://www.w3.org/2000/svg"/>'), false],
    ['an empty file', bytes(), false],
    [
      'a PNG over 2 MiB',
      bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], new Array(2 * 1024 * 1024 - 7).fill(0)),
      false,
    ],
  ])('%s: %s', async (_, file, ok) => {
    expect(await acceptablePhoto(file)).toBe(ok);
  });
});

describe('status cache update', () => {
  it('writes the answer into the identity and the directory entry of the same user', () => {
    const client = new QueryClient();
    const user = {
      id: 'u_1',
      name: 'Ben',
      statusEmoji: null,
      statusText: null,
      statusExpiresAt: null,
      avatarUrl: null,
    };
    client.setQueryData(queryKeys.me(), {
      user,
      memberId: 'm_1',
      workspaceId: 'w',
      workspaces: [],
      spectator: false,
    });
    client.setQueryData(queryKeys.members(), {
      humans: [
        { id: 'u_1', memberId: 'm_1', name: 'Ben', handle: 'ben' },
        { id: 'u_2', memberId: 'm_2', name: 'Ada', handle: 'ada' },
      ],
      agents: [],
    });
    applyUserAnswer(client, {
      id: 'u_1',
      avatarUrl: '/api/avatars/av_x',
      statusEmoji: '🌴',
      statusText: 'Away',
      statusExpiresAt: null,
    });
    expect(client.getQueryData<{ user: typeof user }>(queryKeys.me())?.user).toMatchObject({
      statusEmoji: '🌴',
      avatarUrl: '/api/avatars/av_x',
      name: 'Ben',
    });
    const humans = client.getQueryData<{ humans: Record<string, unknown>[] }>(queryKeys.members())?.humans;
    expect(humans?.[0]).toMatchObject({ statusText: 'Away' });
    expect(humans?.[1].statusText).toBeUndefined();
  });
});
