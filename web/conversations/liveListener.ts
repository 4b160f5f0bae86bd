// The page's one listener for conversation events, shared by every screen that shows conversations or
// messages: installed with the first user and removed with the last, per query client.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { queryKeys } from '@/api/queryKeys';
import type { Me } from '@/api/me';
import { eventStream } from '@/realtime/eventStream';
import type { StreamEvent } from '@/realtime/events';
import {
  countNewMessage,
  isConversationListFetching,
  manualUnread,
  refetchConversationList,
  zeroCounts,
  type ConversationList,
  type IncomingMessage,
} from './list';
import { applyMessageEvent, forgetLists, keepListsSmall, refreshObservedLists } from './messages';

export interface EventSource {
  on(listener: (event: StreamEvent) => void): () => void;
  send(message: { type: 'subscribe'; conversationId: string }): void;
}

export function handleConversationEvent(client: QueryClient, event: StreamEvent, now = new Date()): void {
  const me = client.getQueryData<Me | null>(queryKeys.me());
  const conversationId = typeof event.conversationId === 'string' ? event.conversationId : null;
  switch (event.type) {
    case 'hello':
      // The stream (re)attached. Whatever happened between our last fetch and this moment reached
      // nobody: a message counted after the list was fetched but before the stream listened would
      // otherwise leave its unread count wrong until the next reload.
      void refetchConversationList(client);
      void refreshObservedLists(client);
      break;
    case 'message.new':
      if (conversationId && typeof event.message === 'object' && event.message !== null) {
        const listed = client.getQueryData<ConversationList>(queryKeys.conversations());
        if (listed && !listed.conversations.some((c) => c.id === conversationId)) {
          // A conversation the list does not hold yet (a first direct message, a channel we were just
          // added to): the server's answer counts it; adding a guess here would miss its name and members.
          void refetchConversationList(client);
          break;
        }
        client.setQueryData<ConversationList>(queryKeys.conversations(), (list) =>
          countNewMessage(list, conversationId, event.message as IncomingMessage, me?.memberId ?? null, now),
        );
        // A fetch in flight may answer with the count from before this message and overwrite it.
        if (isConversationListFetching(client)) void refetchConversationList(client);
      }
      break;
    case 'conversation.read':
      // Read state is per member: another member's read (should one ever reach us) is not ours.
      if (!conversationId) break;
      if (typeof event.memberId === 'string' && me && event.memberId !== me.memberId) break;
      if (event.unread === true) {
        manualUnread.add(conversationId);
        void client.invalidateQueries({ queryKey: queryKeys.conversations() });
      } else {
        manualUnread.remove(conversationId);
        client.setQueryData<ConversationList>(queryKeys.conversations(), (list) =>
          zeroCounts(list, conversationId),
        );
        if (isConversationListFetching(client)) void refetchConversationList(client);
      }
      break;
    case 'membership.revoked':
      if (conversationId) forgetLists(client, conversationId);
      void client.invalidateQueries({ queryKey: queryKeys.conversations() });
      if (event.scope === 'workspace') void client.invalidateQueries({ queryKey: queryKeys.me() });
      break;
  }
  applyMessageEvent(client, event);
}

/**
 * Subscribes every listed conversation once: a list that changed (a count, a new conversation) sends only
 * the conversations not subscribed yet. A hello says which ones the server holds for this stream, so a
 * stream that was stopped and started again (and forgot them) is sent the rest.
 */
function subscribeListed(client: QueryClient, source: EventSource): () => void {
  let last: ConversationList | undefined;
  const sent = new Set<string>();
  const send = () => {
    const list = client.getQueryData<ConversationList>(queryKeys.conversations());
    if (!list || list === last) return;
    last = list;
    for (const c of list.conversations) {
      if (sent.has(c.id)) continue;
      sent.add(c.id);
      source.send({ type: 'subscribe', conversationId: c.id });
    }
  };
  send();
  const offHello = source.on((event) => {
    if (event.type !== 'hello') return;
    sent.clear();
    const held = Array.isArray(event.subscribedConversations) ? event.subscribedConversations : [];
    for (const id of held) if (typeof id === 'string') sent.add(id);
    last = undefined;
    send();
  });
  const offCache = client.getQueryCache().subscribe((cacheEvent) => {
    if (cacheEvent.query.queryKey[0] === 'conversations') send();
  });
  return () => {
    offHello();
    offCache();
  };
}

const installed = new WeakMap<QueryClient, { users: number; remove: () => void }>();

/** Takes a share of the listener; the returned function gives it back. */
export function retainConversationEvents(client: QueryClient, source: EventSource = eventStream): () => void {
  let entry = installed.get(client);
  if (!entry) {
    const off = source.on((event) => handleConversationEvent(client, event));
    const unsubscribe = subscribeListed(client, source);
    const untrim = keepListsSmall(client);
    entry = {
      users: 0,
      remove: () => {
        off();
        unsubscribe();
        untrim();
      },
    };
    installed.set(client, entry);
  }
  entry.users += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const current = installed.get(client);
    if (!current) return;
    current.users -= 1;
    if (current.users === 0) {
      current.remove();
      installed.delete(client);
    }
  };
}

export function useConversationEvents(): void {
  const client = useQueryClient();
  useEffect(() => retainConversationEvents(client), [client]);
}
