// @vitest-environment jsdom
import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { act, cleanup, renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StreamEvent } from '@/realtime/events';
import {
  conversationListQuery,
  manualUnread,
  postConversationRead,
  useReadOnView,
  type ConversationList,
} from './list';
import { flatten, listKey, singlePage, type MessagePages } from './messages';
import { retainConversationEvents, type EventSource } from './liveListener';
import { scriptedServer, settle } from './testServer';

const list = (unreadCount: number): ConversationList => ({
  conversations: [
    { id: 'c1', kind: 'channel', name: 'general', memberIds: ['me', 'ann'], unreadCount, unreadMentions: 1 },
  ],
});
const counts = (client: QueryClient) => {
  const c = client.getQueryData<ConversationList>(['conversations'])!.conversations[0]!;
  return [c.unreadCount, c.unreadMentions];
};

function fakeSource() {
  const listeners = new Set<(e: StreamEvent) => void>();
  const sent: string[] = [];
  const source: EventSource = {
    on: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    send: (m) => sent.push(m.conversationId),
  };
  return { source, sent, listeners, emit: (e: StreamEvent) => listeners.forEach((l) => l(e)) };
}

let client: QueryClient;
let server: ReturnType<typeof scriptedServer>;
beforeEach(() => {
  client = new QueryClient();
  client.setQueryData(['me'], { memberId: 'me', workspaceId: 'w1' });
  client.setQueryData(['conversations'], list(2));
  server = scriptedServer();
  manualUnread.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the conversation listener', () => {
  it('is installed once for all users and subscribes each conversation once, not again per counted message', () => {
    const { source, sent, listeners, emit } = fakeSource();
    const many: ConversationList = {
      conversations: Array.from({ length: 200 }, (_, i) => ({
        ...list(0).conversations[0]!,
        id: `c${i + 1}`,
      })),
    };
    client.setQueryData(['conversations'], many);
    const releaseA = retainConversationEvents(client, source);
    const releaseB = retainConversationEvents(client, source);
    expect(listeners.size).toBe(2); // the event handler and the hello watch, once
    expect(sent).toHaveLength(200);
    for (let i = 0; i < 10; i += 1) {
      emit({
        type: 'message.new',
        conversationId: 'c1',
        message: { id: `x${i}`, memberId: 'ann', parentId: null, mentions: ['me'] },
      });
      emit({ type: 'conversation.read', conversationId: 'c1', memberId: 'me', unread: false });
    }
    expect(sent).toHaveLength(200);
    emit({
      type: 'message.new',
      conversationId: 'c1',
      message: { id: 'y', memberId: 'ann', parentId: null, mentions: ['me'] },
    });
    expect(counts(client)).toEqual([1, 1]);
    client.setQueryData(['conversations'], {
      conversations: [...many.conversations, { ...many.conversations[0]!, id: 'new' }],
    });
    expect(sent.slice(200)).toEqual(['new']);
    // A stream started again holds only what its hello names; the rest is sent once more.
    emit({
      type: 'hello',
      memberId: 'me',
      subscribedConversations: many.conversations.slice(1).map((c) => c.id),
    });
    expect(sent.slice(201)).toEqual(['c1', 'new']);
    releaseA();
    releaseA();
    expect(listeners.size).toBe(2);
    releaseB();
    expect(listeners.size).toBe(0);
  });

  it('applies my read state and ignores a read by another member', () => {
    const { source, emit } = fakeSource();
    const release = retainConversationEvents(client, source);
    emit({ type: 'conversation.read', conversationId: 'c1', memberId: 'ann', unread: false });
    expect(counts(client)).toEqual([2, 1]);
    emit({ type: 'conversation.read', conversationId: 'c1', unread: true });
    expect(manualUnread.has('c1')).toBe(true);
    emit({ type: 'conversation.read', conversationId: 'c1', memberId: 'me', unread: false });
    expect([manualUnread.has('c1'), ...counts(client)]).toEqual([false, 0, 0]);
    release();
  });
  it('fetches the list again when a message arrives in a conversation it does not hold yet', async () => {
    const { source, emit } = fakeSource();
    const unobserveList = new QueryObserver(client, conversationListQuery).subscribe(() => {});
    const release = retainConversationEvents(client, source);
    emit({
      type: 'message.new',
      conversationId: 'd9',
      message: { id: 'm1', seq: 1, conversationId: 'd9', memberId: 'bo', parentId: null },
    });
    await settle();
    const dm = { id: 'd9', kind: 'dm', name: '', memberIds: ['me', 'bo'], unreadCount: 1, unreadMentions: 0 };
    await server.next('/conversations').reply(200, { conversations: [...list(2).conversations, dm] });
    const ids = client.getQueryData<ConversationList>(['conversations'])!.conversations.map((c) => c.id);
    expect(ids).toEqual(['c1', 'd9']);
    expect(counts(client)).toEqual([2, 1]);
    unobserveList();
    release();
  });
  it('never cancels a running list fetch, and follows it with one fetch for everything that landed meanwhile', async () => {
    const { source, emit } = fakeSource();
    const unobserveList = new QueryObserver(client, conversationListQuery).subscribe(() => {});
    const release = retainConversationEvents(client, source);
    void client.refetchQueries({ queryKey: ['conversations'] });
    await settle();
    const message = (conversationId: string, id: string) => ({
      type: 'message.new',
      conversationId,
      message: { id, seq: 1, conversationId, memberId: 'bo', parentId: null },
    });
    for (let i = 0; i < 5; i += 1) emit(message('d9', `m${i}`));
    emit(message('c1', 'x'));
    await settle();
    expect(server.seen.map((r) => r.path)).toEqual(['/conversations']);
    // The answer was built before the burst: it knows neither d9 nor the message in c1.
    await server.next('/conversations').reply(200, list(2));
    await settle();
    const dm = { id: 'd9', kind: 'dm', name: '', memberIds: ['me', 'bo'], unreadCount: 5, unreadMentions: 0 };
    await server.next('/conversations').reply(200, { conversations: [...list(3).conversations, dm] });
    await settle();
    expect(server.seen).toHaveLength(2);
    const held = client.getQueryData<ConversationList>(['conversations'])!.conversations;
    expect(held.map((c) => [c.id, c.unreadCount])).toEqual([
      ['c1', 3],
      ['d9', 5],
    ]);
    unobserveList();
    release();
  });
});

describe('attaching the stream', () => {
  it('refetches the list and the shown message lists on every hello, so a message sent in between counts', async () => {
    const { source, emit } = fakeSource();
    client.removeQueries({ queryKey: ['conversations'] });
    // The list is fetched while nothing listens yet; Ann's message lands after that answer.
    const unobserveList = new QueryObserver(client, conversationListQuery).subscribe(() => {});
    await settle();
    await server.next('/conversations').reply(200, list(2));
    const m = (id: string) => ({
      id,
      seq: Number(id.slice(1)),
      conversationId: 'c1',
      memberId: 'ann',
      parentId: null,
    });
    client.setQueryData(listKey('c1'), singlePage([m('m1')] as never, false));
    // A timeline on screen observes its list; only observed lists are refreshed.
    const unobserve = new QueryObserver(client, { queryKey: listKey('c1'), enabled: false }).subscribe(
      () => {},
    );
    const release = retainConversationEvents(client, source);

    for (const [unread, messages] of [
      [3, ['m1', 'm2']],
      [4, ['m1', 'm2', 'm3']],
    ] as const) {
      emit({ type: 'hello', memberId: 'me', subscribedConversations: ['c1'] });
      await settle();
      await server
        .next('/conversations/c1/messages')
        .reply(200, { messages: messages.map(m), hasMore: false });
      await server.next('/conversations').reply(200, list(unread));
      expect(counts(client)[0]).toBe(unread);
      expect(flatten(client.getQueryData<MessagePages>(listKey('c1'))).map((x) => x.id)).toEqual(messages);
    }
    unobserve();
    unobserveList();
    release();
  });
});

describe('reading', () => {
  it('zeroes the counts only after the read settles, even when it fails, and not while marked unread', async () => {
    const reading = postConversationRead(client, 'c1');
    await settle();
    expect(counts(client)).toEqual([2, 1]);
    await server.next('/conversations/c1/read').reply(500);
    await reading;
    expect(counts(client)).toEqual([0, 0]);

    client.setQueryData(['conversations'], list(3));
    manualUnread.add('c1');
    await postConversationRead(client, 'c1');
    expect(server.seen).toHaveLength(1);
    expect(counts(client)).toEqual([3, 1]);
  });

  it('reads on view only while the page is visible, taking the conversation out of the manual set first', async () => {
    let visibility: DocumentVisibilityState = 'hidden';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    manualUnread.add('c1');
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, children);
    const { rerender } = renderHook(({ newest }) => useReadOnView('c1', newest), {
      wrapper,
      initialProps: { newest: 'm3' },
    });
    await settle();
    expect(manualUnread.has('c1')).toBe(false);
    expect(server.seen).toHaveLength(0);

    visibility = 'visible';
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await settle();
    expect(server.seen.map((r) => r.path)).toEqual(['/conversations/c1/read']);
    await server.next().reply(204);

    // A burst of messages while a read is in flight costs one trailing read, not one per message.
    for (const newest of ['m4', 'm5', 'm6']) {
      rerender({ newest });
      await settle();
    }
    expect(server.seen).toHaveLength(2);
    await server.next().reply(204);
    await settle();
    expect(server.seen).toHaveLength(3);
    await server.next().reply(204);
    await settle();
    expect(server.seen).toHaveLength(3);
  });

  it('keeps a count that arrived after the member left while the read was on its way', async () => {
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => 'visible');
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, children);
    const { unmount } = renderHook(() => useReadOnView('c1', 'm3'), { wrapper });
    await settle();
    const read = server.next('/conversations/c1/read');
    unmount();
    client.setQueryData(['conversations'], list(1));
    await read.reply(204);
    await settle();
    expect(counts(client)).toEqual([1, 1]);
  });
});
