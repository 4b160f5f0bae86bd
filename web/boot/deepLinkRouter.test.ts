import { afterEach, describe, expect, it, vi } from 'vitest';
import { DeepLinkRouter, type ConversationRef, type DeepLinkRouterDeps } from './deepLinkRouter';
import { installLinkHandler, linkQueue, receiveLink } from './linkQueue';

const proof = 'p'.repeat(32);
const invite = (n: number) => `brindlow://invite/token-${String(n).padStart(10, '0')}`;

afterEach(() => {
  installLinkHandler(null);
  linkQueue.length = 0;
});

describe('link queue', () => {
  it('holds up to eight links before a router exists and hands them over in order', () => {
    for (let n = 1; n <= 9; n++) receiveLink(invite(n));
    const seen: string[] = [];
    installLinkHandler((url) => seen.push(url));
    expect(seen).toEqual([1, 2, 3, 4, 5, 6, 7, 8].map(invite));
    expect(linkQueue).toHaveLength(0);
    receiveLink(invite(10));
    expect(seen.at(-1)).toBe(invite(10));
    installLinkHandler(null);
    receiveLink(invite(11));
    expect(linkQueue).toEqual([invite(11)]);
  });
});

function setup(conversations: { cached?: ConversationRef[] | null; fresh?: ConversationRef[] | null } = {}) {
  const deps = {
    navigate: vi.fn(),
    setNotice: vi.fn(),
    onLoginProof: vi.fn(),
    cachedConversations: vi.fn(() => conversations.cached ?? null),
    refetchConversations: vi.fn(async () => conversations.fresh ?? null),
    log: { info: vi.fn(), warn: vi.fn() },
  } satisfies DeepLinkRouterDeps;
  return { deps, router: new DeepLinkRouter(deps) };
}

const me = { workspaceId: 'w1', memberId: 'm-me' };
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('DeepLinkRouter', () => {
  it('drops malformed links with a warning and logs links redacted', () => {
    const { deps, router } = setup();
    router.setIdentity(me);
    router.handle('brindlow://nope');
    router.handle(invite(1));
    expect(deps.log.warn).toHaveBeenCalledWith('[shell] ignored a malformed deep link');
    expect(deps.log.info).toHaveBeenCalledWith('[shell] deeplink brindlow://invite/<redacted>');
    expect(deps.navigate).toHaveBeenCalledWith(`/invite/token-${'1'.padStart(10, '0')}`);
  });

  it('sends login links to the login-proof channel even while signed out, never holding them', () => {
    const { deps, router } = setup();
    router.setIdentity(null);
    router.handle(`brindlow://login/CODE/${proof}`);
    expect(deps.onLoginProof).toHaveBeenCalledWith({ userCode: 'CODE', proof });
    expect(router.pendingLink).toBeNull();
    expect(deps.navigate).not.toHaveBeenCalled();
  });

  it('while signed out keeps only the latest link, goes to sign-in, and opens it after sign-in', async () => {
    const { deps, router } = setup();
    router.setIdentity(null);
    router.handle(invite(1));
    router.handle(invite(2));
    expect(deps.navigate.mock.calls).toEqual([['/login'], ['/login']]);
    router.setIdentity(me);
    await flush();
    expect(deps.log.info).toHaveBeenLastCalledWith(
      '[shell] deeplink resumed after login brindlow://invite/<redacted>',
    );
    expect(deps.navigate).toHaveBeenLastCalledWith(`/invite/token-${'2'.padStart(10, '0')}`);
    expect(router.pendingLink).toBeNull();
  });

  it('waits for the identity query before deciding between sign-in and opening', async () => {
    const { deps, router } = setup({ cached: [{ id: 'c1', kind: 'channel' }] });
    router.handle('brindlow://c/w1/c1');
    expect(deps.navigate).not.toHaveBeenCalled();
    router.setIdentity(me);
    await flush();
    expect(deps.navigate).toHaveBeenCalledExactlyOnceWith('/c/c1');
  });

  it.each<
    [string, string, { cached?: ConversationRef[]; fresh?: ConversationRef[] }, string | null, string | null]
  >([
    [
      'another workspace',
      'brindlow://c/w2/c1',
      { cached: [{ id: 'c1', kind: 'channel' }] },
      null,
      'other_workspace',
    ],
    [
      'a cached channel at a message',
      'brindlow://c/w1/c1/msg9',
      { cached: [{ id: 'c1', kind: 'channel' }] },
      '/c/c1?m=msg9',
      null,
    ],
    [
      'a channel found on refetch',
      'brindlow://c/w1/c2',
      { cached: [], fresh: [{ id: 'c2', kind: 'channel' }] },
      '/c/c2',
      null,
    ],
    ['a missing conversation', 'brindlow://c/w1/c3', { cached: [], fresh: [] }, null, 'not_found'],
    [
      'a DM',
      'brindlow://c/w1/d1',
      { cached: [{ id: 'd1', kind: 'dm', memberIds: ['m-me', 'm-ann'] }] },
      '/d/m-ann',
      null,
    ],
    [
      'a DM at a message',
      'brindlow://c/w1/d1/msg_7-x',
      { cached: [{ id: 'd1', kind: 'dm', memberIds: ['m-me', 'm-ann'] }] },
      '/d/m-ann?m=msg_7-x',
      null,
    ],
    [
      'a DM with oneself',
      'brindlow://c/w1/d2',
      { cached: [{ id: 'd2', kind: 'dm', memberIds: ['m-me'] }] },
      '/d/m-me',
      null,
    ],
  ])('opens %s', async (_name, url, lists, path, notice) => {
    const { deps, router } = setup(lists);
    router.setIdentity(me);
    router.handle(url);
    await flush();
    expect(deps.navigate.mock.calls).toEqual(path ? [[path]] : []);
    expect(deps.setNotice.mock.calls).toEqual(notice ? [[notice]] : []);
  });
});
