// The conversation list query and the read-state operations on it.
import { queryOptions, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { api } from '@/api/request';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import { useConversationEvents } from '../liveListener';
import { manualUnread } from './manualUnread';
import { zeroCounts } from './listRules';
import type { ConversationList } from './types';

export const conversationListQuery = queryOptions({
  queryKey: queryKeys.conversations(),
  queryFn: ({ signal }) => api.get<ConversationList>('/conversations', signal),
  staleTime: staleTimes.conversations,
  refetchOnWindowFocus: false,
});

/** The list, kept live by the page's one conversation listener while anything uses it. */
export function useConversationList(enabled = true) {
  useConversationEvents();
  return useQuery({ ...conversationListQuery, enabled });
}

const trailing = new WeakMap<QueryClient, Promise<void>>();

/**
 * Fetches the list again. A fetch already running is never cancelled (a burst of events would otherwise
 * starve it); an event that lands while it runs may have been counted after the server built its answer,
 * so one more fetch follows it. However many events land meanwhile, they share that one trailing fetch.
 */
export function refetchConversationList(client: QueryClient): Promise<void> {
  const filter = { queryKey: queryKeys.conversations(), exact: true };
  if (!isConversationListFetching(client)) {
    return client.refetchQueries(filter, { cancelRefetch: false });
  }
  const queued = trailing.get(client);
  if (queued) return queued;
  const next = client
    .refetchQueries(filter, { cancelRefetch: false })
    .catch(() => {})
    .then(() => {
      trailing.delete(client);
      return client.refetchQueries(filter, { cancelRefetch: false });
    });
  trailing.set(client, next);
  return next;
}

/** Whether the list is being fetched (a count applied now may be overwritten by the answer). */
export function isConversationListFetching(client: QueryClient): boolean {
  const status = client.getQueryState(queryKeys.conversations())?.fetchStatus;
  return status === 'fetching' || status === 'paused';
}

/**
 * Marks a conversation read on the server, then zeroes its counts whatever the answer (the next fetch
 * restores the server's numbers). A conversation the member marked unread is left exactly as it is:
 * its counts stay visible while the member stays on it. When `stillOpen` says the member left it while
 * the request ran, the answer changes nothing: a message counted meanwhile is unread, and the read
 * itself reaches the list through its `conversation.read` event, in order with the messages.
 */
export async function postConversationRead(
  client: QueryClient,
  conversationId: string,
  stillOpen: () => boolean = () => true,
): Promise<void> {
  if (manualUnread.has(conversationId)) return;
  try {
    await api.post(`/conversations/${encodeURIComponent(conversationId)}/read`);
  } catch {
    // Reading is best effort; the counts are zeroed below regardless.
  }
  if (!stillOpen()) return;
  client.setQueryData<ConversationList>(queryKeys.conversations(), (list) =>
    zeroCounts(list, conversationId),
  );
}

/** The conversations a screen is reading on view, with how many screens do. */
const viewing = new Map<string, number>();
const isViewing = (conversationId: string) => (viewing.get(conversationId) ?? 0) > 0;

/** Marks a conversation unread from a message on; resolves with the conversation id, rejects on failure. */
export async function markUnreadFrom(client: QueryClient, messageId: string): Promise<string> {
  const answer = await api.post<{ conversationId: string }>(
    `/messages/${encodeURIComponent(messageId)}/unread-from`,
    {},
  );
  manualUnread.add(answer.conversationId);
  await client.invalidateQueries({ queryKey: queryKeys.conversations() });
  return answer.conversationId;
}

const reading = new WeakMap<QueryClient, Map<string, { again: boolean }>>();

/**
 * Marks a conversation read with at most one request in flight per conversation: calls made while one
 * runs share a single trailing request, so a burst of messages costs two requests, not one per message.
 */
export function readCoalesced(client: QueryClient, conversationId: string): void {
  let perClient = reading.get(client);
  if (!perClient) {
    perClient = new Map();
    reading.set(client, perClient);
  }
  const running = perClient.get(conversationId);
  if (running) {
    running.again = true;
    return;
  }
  const entry = { again: false };
  perClient.set(conversationId, entry);
  const run = (): Promise<void> =>
    postConversationRead(client, conversationId, () => isViewing(conversationId)).then(() => {
      if (!entry.again) {
        perClient.delete(conversationId);
        return;
      }
      entry.again = false;
      return run();
    });
  void run();
}

/**
 * Read-on-view for the open conversation. Opening it anew takes it out of the manual set first, then
 * marks it read; a new newest message marks it read again (older pages do not). Only a visible page
 * reads: what arrives while the window is hidden stays unread until the page is shown again.
 */
export function useReadOnView(conversationId: string | null | undefined, newestId: string | null): void {
  const client = useQueryClient();

  useEffect(() => {
    if (!conversationId) return;
    manualUnread.remove(conversationId);
    viewing.set(conversationId, (viewing.get(conversationId) ?? 0) + 1);
    return () => {
      const left = (viewing.get(conversationId) ?? 1) - 1;
      if (left > 0) viewing.set(conversationId, left);
      else viewing.delete(conversationId);
    };
  }, [conversationId]);

  useEffect(() => {
    if (!conversationId) return;
    if (document.visibilityState === 'visible') readCoalesced(client, conversationId);
  }, [client, conversationId, newestId]);

  useEffect(() => {
    if (!conversationId) return;
    const onVisibility = () => {
      if (document.visibilityState === 'visible') readCoalesced(client, conversationId);
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, [client, conversationId]);
}
