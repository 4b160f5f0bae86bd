import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import type { ConversationSummary } from '../list';
import { unreadBadgeCount } from './badgeCount';
import { BadgeSender, watchBadgeCount } from './badgeSender';
import { decideDesktopNotification, type NotificationContext } from './desktopNotification';
import { notificationPlainText } from './plainText';

describe('unreadBadgeCount', () => {
  const c = (kind: 'dm' | 'channel', unreadCount?: number, unreadMentions?: number, over = {}) =>
    ({ id: 'x', kind, memberIds: [], unreadCount, unreadMentions, ...over }) as ConversationSummary;
  it.each([
    ['DMs count their unread messages', [c('dm', 3, 0), c('dm', 1, 1)], 4],
    ['channels count only mentions', [c('channel', 5, 0), c('channel', 5, 2)], 2],
    [
      'muted and archived count nothing',
      [c('dm', 3, 0, { muted: true }), c('channel', 2, 2, { archived: true })],
      0,
    ],
    ['missing numbers add nothing', [c('dm'), c('channel')], 0],
  ])('%s', (_name, list, expected) => {
    expect(unreadBadgeCount(list)).toBe(expected);
  });

  it('sends the first value even when 0, then only changes of the conversation caches', () => {
    const sent: number[] = [];
    const client = new QueryClient();
    const stop = watchBadgeCount(client, new BadgeSender((n) => sent.push(n)));
    client.setQueryData(['conversations'], { conversations: [c('dm', 2, 0)] });
    client.setQueryData(['members'], { humans: [] });
    client.setQueryData(['conversations'], { conversations: [c('dm', 2, 0), c('channel', 4, 0)] });
    client.setQueryData(['conversations'], { conversations: [c('dm', 0, 0)] });
    stop();
    client.setQueryData(['conversations'], { conversations: [c('dm', 9, 0)] });
    expect(sent).toEqual([0, 2, 0]);
  });
});

describe('decideDesktopNotification', () => {
  const conversations: Record<
    string,
    { kind: 'channel' | 'dm'; name?: string; muted?: boolean; memberIds: string[] }
  > = {
    gen: { kind: 'channel', name: 'general', memberIds: [] },
    dm: { kind: 'dm', memberIds: ['me', 'ann'] },
    hush: { kind: 'dm', muted: true, memberIds: ['me', 'ann'] },
  };
  const context = (over: Partial<NotificationContext> = {}): NotificationContext => ({
    meMemberId: 'me',
    workspaceId: 'w1',
    windowFocused: false,
    openConversationId: null,
    conversation: (id) => conversations[id] ?? null,
    memberName: (id) => (id === 'ann' ? 'Ann' : null),
    ...over,
  });
  const event = (conversationId: unknown, message: Record<string, unknown> | null) => ({
    type: 'message.new',
    conversationId,
    message: message && { id: 'msg1', memberId: 'ann', bodyMd: 'hi', ...message },
  });

  it.each([
    ['another event', { type: 'typing' }, context(), 'not_a_message'],
    ['no conversation id', event(7, {}), context(), 'malformed'],
    ['a message without an author', event('dm', { memberId: 3 }), context(), 'malformed'],
    ['no identity yet', event('dm', {}), context({ workspaceId: null }), 'no_identity'],
    ['my own message', event('dm', { memberId: 'me' }), context(), 'own'],
    ['a deleted message', event('dm', { deletedAt: '2026-12-15T00:00:00Z' }), context(), 'deleted'],
    ['a conversation not in the list', event('elsewhere', {}), context(), 'unknown_conversation'],
    ['a muted DM', event('hush', {}), context(), 'muted'],
    ['a channel message without a mention', event('gen', { mentions: ['bob'] }), context(), 'not_addressed'],
    ['an empty body without attachments', event('dm', { bodyMd: '  ``` \n' }), context(), 'empty'],
  ])('skips %s', (_name, e, ctx, reason) => {
    expect(decideDesktopNotification(e, ctx)).toEqual({ action: 'skip', reason });
  });

  it('stays in the app when the focused window shows that conversation, and notifies when unfocused', () => {
    const e = event('dm', {});
    expect(decideDesktopNotification(e, context({ windowFocused: true, openConversationId: 'dm' }))).toEqual({
      action: 'inapp',
    });
    expect(decideDesktopNotification(e, context({ openConversationId: 'dm' })).action).toBe('show');
  });

  it.each([
    [
      'a DM by a known author',
      event('dm', {}),
      { title: 'Ann', body: 'hi', link: 'brindlow://c/w1/dm/msg1', tag: 'dm' },
    ],
    [
      'a mention in a channel thread, by an unknown author',
      event('gen', { memberId: 'zed', parentId: 'root', mentions: ['me'], bodyMd: '**look** @me' }),
      { title: 'Brindlow · #general', body: 'look @me', link: 'brindlow://c/w1/gen/msg1', tag: 'gen' },
    ],
    [
      'an attachment-only DM whose message id cannot be carried in a link',
      event('dm', { id: 'x'.repeat(65), bodyMd: '', attachmentsJson: [{ name: 'report.pdf' }] }),
      { title: 'Ann', body: '📎 report.pdf', link: 'brindlow://c/w1/dm', tag: 'dm' },
    ],
  ])('shows %s', (_name, e, shown) => {
    expect(decideDesktopNotification(e, context())).toEqual({ action: 'show', ...shown });
  });
});

describe('notificationPlainText', () => {
  it.each([
    ['an image alone gives its alt text', '![diagram](https://x.test/a.png)', 'diagram'],
    [
      'a link gives its text; an image inside a link is read first',
      '[see ![logo](l.png) here](https://x.test)',
      'see logo here',
    ],
    [
      'fence lines vanish with their break, the code stays',
      '```js\nlet a = 1;\n```\nafter',
      'let a = 1; after',
    ],
    ['tags and inline code', 'a <b>bold</b> `x()` b', 'a bold x() b'],
    ['heading, quote and list markers', '## Title\n> quoted\n- item\n12. twelve', 'Title quoted item twelve'],
    ['stars, tildes and emphasis', '**strong** ~~gone~~ *soft*', 'strong gone soft'],
    [
      'underscores inside words stay',
      'snake_case_name, a__b__c and __bold__',
      'snake_case_name, a__b__c and bold',
    ],
    ['single underscores at word edges unwrap', '_soft_ but file_name_x', 'soft but file_name_x'],
    ['whitespace collapses last', '  a\n\n\tb  ', 'a b'],
    ['a heading needs its whitespace', '#hashtag', '#hashtag'],
  ])('%s', (_name, markdown, expected) => {
    expect(notificationPlainText(markdown)).toBe(expected);
  });
});
