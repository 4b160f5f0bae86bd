import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { vi } from 'vitest';
import { scriptedServer, settle } from '../testServer';
import { applyMessageEvent } from './liveEvents';
import { JumpCounter, jumpToMessage } from './jump';
import { listKey, loadOlderPage, messageListQuery, refreshLatestPage } from './listCache';
import { flatten, singlePage } from './merge';
import { SEND_TIMEOUT_MS, discardSend, heldAsNotSent, retrySend, sendMessage } from './send';
import type { Message, MessagePages } from './types';

const msg = (seq: number, over: Partial<Message> = {}): Message => ({
  id: `m${seq}`,
  seq,
  conversationId: 'c1',
  memberId: 'ann',
  parentId: null,
  bodyMd: `b${seq}`,
  attachmentsJson: [],
  mentions: [],
  ts: new Date(Date.UTC(2026, 0, 1, 0, 0, seq)).toISOString(),
  reactions: [],
  replyCount: 0,
  ...over,
});
const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => msg(a + i));
const ids = (client: QueryClient, thread: string | null = null) =>
  flatten(client.getQueryData<MessagePages>(listKey('c1', thread))).map((m) => m.id);

let client: QueryClient;
let server: ReturnType<typeof scriptedServer>;
beforeEach(() => {
  client = new QueryClient();
  server = scriptedServer();
});
afterEach(() => vi.unstubAllGlobals());

describe('refreshing and older pages', () => {
  it('a second refresh joins the running one, and a failed fetch changes nothing', async () => {
    client.setQueryData(listKey('c1'), singlePage(range(1, 3), false));
    const first = refreshLatestPage(client, 'c1', null);
    const second = refreshLatestPage(client, 'c1', null);
    await settle();
    expect(server.pending).toHaveLength(1);
    expect(server.next().path).toBe('/conversations/c1/messages?limit=50');
    await server.next().reply(500, { error: 'boom' });
    await Promise.all([first, second]);
    expect(ids(client)).toEqual(['m1', 'm2', 'm3']);
  });

  it('does nothing for a list without data', async () => {
    await refreshLatestPage(client, 'c1', null);
    expect(server.seen).toHaveLength(0);
    expect(client.getQueryData(listKey('c1'))).toBeUndefined();
  });

  it('loads the page before the oldest message, and drops it when a refresh replaced the list meanwhile', async () => {
    client.setQueryData(listKey('c1', 'root1'), singlePage(range(60, 61), true));
    const older = loadOlderPage(client, 'c1', 'root1');
    expect(server.next().path).toBe('/conversations/c1/messages?parent_id=root1&limit=50&beforeSeq=60');
    await server.next().reply(200, { messages: range(58, 59), hasMore: false });
    await older;
    expect(ids(client, 'root1')).toEqual(['m58', 'm59', 'm60', 'm61']);

    client.setQueryData(listKey('c1'), singlePage(range(60, 61), true));
    const stale = loadOlderPage(client, 'c1', null);
    const refresh = refreshLatestPage(client, 'c1', null);
    await settle();
    await server
      .next('/conversations/c1/messages?limit=50')
      .reply(200, { messages: range(200, 201), hasMore: true });
    await Promise.all([stale, refresh]);
    expect(ids(client)).toEqual(['m200', 'm201']);
  });
});

describe('a list whose first page is on its way', () => {
  const firstLoad = () => new QueryObserver(client, messageListQuery(client, 'c1', null)).subscribe(() => {});

  it('keeps the live messages, edits and own sends made meanwhile, and shows them when the page lands', async () => {
    client.setQueryData(['me'], { memberId: 'me-member' });
    const unobserve = firstLoad();
    await settle();
    const page = server.next('/conversations/c1/messages?limit=50');
    applyMessageEvent(client, { type: 'message.new', conversationId: 'c1', message: msg(3) });
    // Committed before the server built the page: held once, not twice.
    applyMessageEvent(client, { type: 'message.new', conversationId: 'c1', message: msg(2) });
    applyMessageEvent(client, { type: 'message.edited', conversationId: 'c1', messageId: 'm1', bodyMd: 'e' });
    const sending = sendMessage(client, { conversationId: 'c1', bodyMd: 'mine', clientMessageId: 'k1' });
    await settle();
    await page.reply(200, { messages: range(1, 2), hasMore: false });
    const shown = () => flatten(client.getQueryData<MessagePages>(listKey('c1')));
    expect(shown().map((m) => [m.id.startsWith('tmp_') ? 'tmp' : m.id, m.bodyMd])).toEqual([
      ['m1', 'e'],
      ['m2', 'b2'],
      ['m3', 'b3'],
      ['tmp', 'mine'],
    ]);
    await server.next('/conversations/c1/messages').reply(201, {
      message: msg(4, { memberId: 'me-member', bodyMd: 'mine', clientMessageId: 'k1' }),
    });
    await sending;
    expect(ids(client)).toEqual(['m1', 'm2', 'm3', 'm4']);
    unobserve();
  });

  it('forgets what waited for a load that failed, so an old message never lands after newer ones', async () => {
    client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const unobserve = firstLoad();
    await settle();
    applyMessageEvent(client, { type: 'message.new', conversationId: 'c1', message: msg(3) });
    await server.next('/conversations/c1/messages?limit=50').reply(500, { error: 'boom' });
    const again = client.refetchQueries({ queryKey: listKey('c1') });
    await settle();
    await server
      .next('/conversations/c1/messages?limit=50')
      .reply(200, { messages: range(60, 61), hasMore: true });
    await again;
    expect(ids(client)).toEqual(['m60', 'm61']);
    unobserve();
  });

  it("keeps a jump's target when the window answers before the first page, in either order", async () => {
    for (const windowFirst of [true, false]) {
      client = new QueryClient();
      const unobserve = firstLoad();
      await settle();
      const page = server.next('/conversations/c1/messages?limit=50');
      const jumping = jumpToMessage(client, 'c1', { messageId: 'm10' }, new JumpCounter());
      await settle();
      const around = server.next('/conversations/c1/messages/around');
      const window = {
        messages: range(1, 20),
        targetId: 'm10',
        hasEarlier: false,
        hasLater: true,
        parentId: null,
        parentMessage: null,
      };
      const newest = { messages: range(151, 200), hasMore: true };
      if (windowFirst) {
        await around.reply(200, window);
        await page.reply(200, newest);
      } else {
        await page.reply(200, newest);
        await around.reply(200, window);
      }
      await expect(jumping).resolves.toMatchObject({ targetId: 'm10' });
      const list = client.getQueryData<MessagePages>(listKey('c1'))!;
      expect([flatten(list).length, ids(client).includes('m10'), list.hasLater]).toEqual([20, true, true]);
      unobserve();
    }
  });
});

describe('message events', () => {
  it('keep a list off screen to its newest messages as new ones arrive, and a list on screen whole', () => {
    client.setQueryData(listKey('c1'), singlePage(range(1, 150), false));
    client.setQueryData(
      listKey('c2'),
      singlePage(
        range(1, 150).map((m) => ({ ...m, conversationId: 'c2' })),
        false,
      ),
    );
    const unobserve = new QueryObserver(client, { queryKey: listKey('c2'), enabled: false }).subscribe(
      () => {},
    );
    for (const conversationId of ['c1', 'c2']) {
      applyMessageEvent(client, {
        type: 'message.new',
        conversationId,
        message: { ...msg(151), conversationId },
      });
    }
    const hidden = flatten(client.getQueryData<MessagePages>(listKey('c1')));
    expect([hidden.length, hidden[0]!.id, hidden.at(-1)!.id]).toEqual([100, 'm52', 'm151']);
    expect(client.getQueryData<MessagePages>(listKey('c1'))!.pages[0]!.hasMore).toBe(true);
    expect(flatten(client.getQueryData<MessagePages>(listKey('c2')))).toHaveLength(151);
    unobserve();
  });
  it('reach every cached list of the conversation and never create one', () => {
    client.setQueryData(listKey('c1'), singlePage([msg(1), msg(2)], false));
    client.setQueryData(listKey('c1', 'm1'), singlePage([msg(3, { parentId: 'm1' })], false));
    client.setQueryData(listKey('c2'), singlePage([msg(9, { conversationId: 'c2' })], false));
    const invalidate = vi.spyOn(client, 'invalidateQueries');

    applyMessageEvent(client, {
      type: 'message.edited',
      conversationId: 'c1',
      messageId: 'm3',
      bodyMd: 'new @bo',
      mentions: ['bo'],
      editedAt: 'x',
    });
    applyMessageEvent(client, { type: 'message.deleted', conversationId: 'c1', messageId: 'm2' });
    // A deleted reply leaves its thread and takes one off its root's count.
    applyMessageEvent(client, {
      type: 'message.new',
      conversationId: 'c1',
      message: msg(6, { parentId: 'm1' }),
    });
    applyMessageEvent(client, { type: 'message.deleted', conversationId: 'c1', messageId: 'm6' });
    applyMessageEvent(client, {
      type: 'message.new',
      conversationId: 'c1',
      message: msg(4, { parentId: 'm1' }),
    });
    applyMessageEvent(client, {
      type: 'message.new',
      conversationId: 'c1',
      message: msg(5, { parentId: 'm7' }),
    });

    expect(ids(client)).toEqual(['m1']);
    expect(flatten(client.getQueryData(listKey('c1')))[0]!.replyCount).toBe(1);
    expect(
      flatten(client.getQueryData<MessagePages>(listKey('c1', 'm1'))).map((m) => [
        m.id,
        m.bodyMd,
        m.mentions,
      ]),
    ).toEqual([
      ['m3', 'new @bo', ['bo']],
      ['m4', 'b4', []],
    ]);
    expect(client.getQueryData(listKey('c1', 'm7'))).toBeUndefined();
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ['pins', 'c1'] });
  });
});

describe('sendMessage', () => {
  const input = { conversationId: 'c1', bodyMd: 'hello', clientMessageId: 'm_1' };

  it('shows a placeholder at once and never two copies when the realtime copy comes first', async () => {
    client.setQueryData(listKey('c1'), singlePage([msg(1)], false));
    const sending = sendMessage(client, input);
    await settle();
    expect(flatten(client.getQueryData(listKey('c1'))).map((m) => m.memberId)).toEqual(['ann', 'me']);
    const stored = msg(2, { memberId: 'me-member', bodyMd: 'hello' });
    client.setQueryData(['me'], { memberId: 'me-member' });
    // The realtime copy takes the placeholder's place at once: the message never shows twice.
    applyMessageEvent(client, { type: 'message.new', conversationId: 'c1', message: stored });
    expect(ids(client)).toEqual(['m1', 'm2']);
    const post = server.next('/conversations/c1/messages');
    expect(post.body).toEqual({ bodyMd: 'hello', parentId: null, attachments: [], clientMessageId: 'm_1' });
    await post.reply(201, { message: stored });
    await expect(sending).resolves.toEqual(stored);
    expect(ids(client)).toEqual(['m1', 'm2']);
  });

  const rows = () =>
    flatten(client.getQueryData<MessagePages>(listKey('c1'))).map((m) =>
      m.sendFailed ? `${m.bodyMd}:not sent` : m.id.startsWith('tmp_') ? `${m.bodyMd}:sending` : m.id,
    );

  it('keeps a send nobody answers as "not sent", and its retry posts it once under the same client id', async () => {
    vi.useFakeTimers();
    let error: unknown;
    try {
      client.setQueryData(listKey('c1'), singlePage([msg(1)], false));
      const stalled = sendMessage(client, input).catch((e: unknown) => (error = e));
      await vi.advanceTimersByTimeAsync(SEND_TIMEOUT_MS);
      await stalled;
      expect(error).toMatchObject({ message: 'timeout' });
      expect(heldAsNotSent(error)).toBe(true);
      expect(server.pending).toHaveLength(0);
      expect(rows()).toEqual(['m1', 'hello:not sent']);
    } finally {
      vi.useRealTimers();
    }
    const unsent = flatten(client.getQueryData<MessagePages>(listKey('c1')))[1]!;
    const retried = retrySend(client, unsent);
    expect(rows()).toEqual(['m1', 'hello:sending']);
    await settle();
    const post = server.next('/conversations/c1/messages');
    expect(post.body).toMatchObject({ bodyMd: 'hello', clientMessageId: 'm_1' });
    await post.reply(201, { message: msg(2, { bodyMd: 'hello' }) });
    await retried;
    expect(rows()).toEqual(['m1', 'm2']);
  });

  it('keeps a refused send as "not sent" until it is discarded; a later message still sends', async () => {
    client.setQueryData(listKey('c1'), singlePage([msg(1)], false));
    const sending = sendMessage(client, input);
    await settle();
    const failed = expect(sending).rejects.toMatchObject({ message: 'archived', status: 403 });
    await server.next().reply(403, { error: 'archived' });
    await failed;
    const next = sendMessage(client, { ...input, bodyMd: 'again', clientMessageId: 'm_2' });
    await settle();
    expect(rows()).toEqual(['m1', 'hello:not sent', 'again:sending']);
    await server.next().reply(201, { message: msg(2, { bodyMd: 'again' }) });
    await next;
    discardSend(client, flatten(client.getQueryData<MessagePages>(listKey('c1')))[1]!);
    expect(rows()).toEqual(['m1', 'm2']);
  });

  it('says the message is lost when no list could hold it', async () => {
    const sending = sendMessage(client, input).catch((e: unknown) => e);
    await settle();
    await server.next().reply(500, { error: 'internal' });
    expect(heldAsNotSent(await sending)).toBe(false);
  });
});
