import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { listKey } from './listCache';
import { HIDDEN_LIST_KEEP, forgetLists, keepListsSmall } from './listTrimming';
import { flatten, singlePage } from './merge';
import type { Message, MessagePages } from './types';

const msg = (seq: number): Message => ({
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
});
const long = (conversationId: string) =>
  singlePage(
    Array.from({ length: 500 }, (_, i) => ({ ...msg(i + 1), conversationId })),
    false,
  );
const held = (client: QueryClient, conversationId: string, thread: string | null = null) =>
  client.getQueryData<MessagePages>(listKey(conversationId, thread));

function setup() {
  const client = new QueryClient();
  client.setQueryData(['me'], { memberId: 'me', workspaceId: 'w1' });
  keepListsSmall(client);
  const watch = (conversationId: string, thread: string | null = null) => {
    const observer = new QueryObserver(client, {
      queryKey: listKey(conversationId, thread),
      queryFn: () => new Promise<never>(() => {}),
      enabled: false,
    });
    return observer.subscribe(() => {});
  };
  return { client, watch };
}

describe('keeping message lists small over a long session', () => {
  it('cuts a list scrolled far back to its newest messages once nobody looks at it, older history left to load', () => {
    const { client, watch } = setup();
    client.setQueryData(listKey('c1'), long('c1'));
    client.setQueryData(listKey('c1', 'root'), long('c1'));
    const stopWatching = watch('c1');
    const stopThread = watch('c1', 'root');
    expect(flatten(held(client, 'c1'))).toHaveLength(500);
    stopThread();
    stopWatching();
    for (const thread of [null, 'root']) {
      const list = held(client, 'c1', thread)!;
      expect(flatten(list).map((m) => m.seq)).toEqual(
        Array.from({ length: HIDDEN_LIST_KEEP }, (_, i) => 500 - HIDDEN_LIST_KEEP + i + 1),
      );
      expect(list.pages[0]!.hasMore).toBe(true);
    }
  });

  it('drops the lists of a conversation the member lost, at once or when its screen closes', () => {
    const { client, watch } = setup();
    client.setQueryData(listKey('c1'), long('c1'));
    client.setQueryData(listKey('c2'), long('c2'));
    const stopWatching = watch('c2');
    forgetLists(client, 'c1');
    forgetLists(client, 'c2');
    expect([held(client, 'c1'), flatten(held(client, 'c2')).length]).toEqual([undefined, 500]);
    stopWatching();
    expect(held(client, 'c2')).toBeUndefined();
  });

  it("drops the previous team's lists when the member switches team", () => {
    const { client, watch } = setup();
    client.setQueryData(listKey('c1'), long('c1'));
    client.setQueryData(['me'], { memberId: 'me', workspaceId: 'w1' });
    expect(held(client, 'c1')).toBeDefined();
    const stopWatching = watch('c9');
    client.setQueryData(listKey('c9'), long('c9'));
    client.setQueryData(['me'], { memberId: 'me2', workspaceId: 'w2' });
    expect(held(client, 'c1')).toBeUndefined();
    expect(held(client, 'c9')).toBeDefined();
    stopWatching();
  });
});
