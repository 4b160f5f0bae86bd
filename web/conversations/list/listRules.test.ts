import { describe, expect, it } from 'vitest';
import { countNewMessage, resolveOpenConversation } from './listRules';
import type { ConversationList, ConversationSummary } from './types';

const conv = (over: Partial<ConversationSummary> & { id: string }): ConversationSummary => ({
  kind: 'channel',
  memberIds: ['me', 'ann'],
  unreadCount: 2,
  unreadMentions: 1,
  lastMessageAt: null,
  ...over,
});

describe('countNewMessage', () => {
  const now = new Date('2026-12-15T06:00:00.000Z');
  const list: ConversationList = {
    conversations: [
      conv({ id: 'c1' }),
      conv({ id: 'muted', muted: true }),
      conv({ id: 'fresh', unreadCount: undefined, unreadMentions: undefined }),
    ],
  };

  it.each([
    ['a message from another member', 'c1', { memberId: 'ann', parentId: null, mentions: [] }, [3, 1, true]],
    ['a mention of me', 'c1', { memberId: 'ann', parentId: null, mentions: ['bob', 'me'] }, [3, 2, true]],
    ['absent counts read as 0', 'fresh', { memberId: 'ann', mentions: ['me'] }, [1, 1, true]],
    ['a thread reply', 'c1', { memberId: 'ann', parentId: 'root', mentions: ['me'] }, [2, 1, false]],
    [
      'my own message from another client',
      'c1',
      { memberId: 'me', parentId: null, mentions: ['me'] },
      [2, 1, false],
    ],
    ['a muted conversation', 'muted', { memberId: 'ann', parentId: null, mentions: ['me'] }, [2, 1, false]],
  ] as const)('%s', (_name, id, message, [count, mentions, stamped]) => {
    const next = countNewMessage(list, id, message, 'me', now)!.conversations.find((c) => c.id === id)!;
    expect([
      next.unreadCount ?? 0,
      next.unreadMentions ?? 0,
      next.lastMessageAt === now.toISOString(),
    ]).toEqual([count, mentions, stamped]);
  });

  it('leaves an unloaded list absent and an unknown conversation untouched', () => {
    expect(countNewMessage(undefined, 'c1', { memberId: 'ann' }, 'me', now)).toBeUndefined();
    expect(countNewMessage(list, 'nowhere', { memberId: 'ann' }, 'me', now)).toBe(list);
  });
});

describe('resolveOpenConversation', () => {
  const list = [
    conv({ id: 'general' }),
    conv({ id: 'group', kind: 'dm', memberIds: ['me', 'ann', 'bob'] }),
    conv({ id: 'pair', kind: 'dm', memberIds: ['ann', 'me'] }),
    conv({ id: 'self', kind: 'dm', memberIds: ['me'] }),
  ];
  it.each([
    ['a channel address', '/c/general', 'me', 'general'],
    ['my own address opens the note-to-self DM', '/d/me', 'me', 'self'],
    ['a member address prefers the exact pair', '/d/ann', 'me', 'pair'],
    ['a member without a DM', '/d/zed', 'me', null],
    ['another page', '/board', 'me', null],
    ['an unknown identity', '/c/general', null, null],
  ])('%s', (_name, path, me, expected) => {
    expect(resolveOpenConversation(path, list, me)).toBe(expected);
  });
});
