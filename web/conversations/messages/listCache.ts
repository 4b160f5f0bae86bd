// The cached message lists in the query cache: their first load, the newest-page refresh, older pages
// and the cancelling of loads that a newer write makes pointless.
import { queryOptions, type QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { appendQuery } from '@/api/origin';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import { hasPages, mergeLatestPage, olderCursor, prependOlder, singlePage, flatten } from './merge';
import { dropWaiting, ownerOf, replayWaiting, type ListKey } from './listOwner';
import type { FreshPage, MessagePages, PageParam } from './types';

export const PAGE_LIMIT = 50;

export type { ListKey };

export function listKey(conversationId: string, threadRootId?: string | null): ListKey {
  return queryKeys.messages(conversationId, threadRootId ?? null);
}

/** The thread a list key belongs to: null for the conversation's top-level list. */
export function threadOfKey(key: readonly unknown[]): string | null {
  return key[2] === 'root' || typeof key[2] !== 'string' ? null : key[2];
}

export function pagePath(conversationId: string, threadRootId: string | null, param: PageParam): string {
  let path = `/conversations/${encodeURIComponent(conversationId)}/messages`;
  if (threadRootId) path = appendQuery(path, 'parent_id', threadRootId);
  path = appendQuery(path, 'limit', String(PAGE_LIMIT));
  if (param && 'beforeSeq' in param) path = appendQuery(path, 'beforeSeq', String(param.beforeSeq));
  else if (param && 'before' in param) path = appendQuery(path, 'before', param.before);
  return path;
}

export function fetchPage(
  conversationId: string,
  threadRootId: string | null,
  param: PageParam,
  signal?: AbortSignal,
): Promise<FreshPage> {
  return api.get<FreshPage>(pagePath(conversationId, threadRootId, param), signal);
}

/** Drops every load of the list that would otherwise land after (and on top of) a newer write. */
export async function cancelLoads(client: QueryClient, key: ListKey): Promise<void> {
  const owner = ownerOf(client, key);
  owner.older?.controller.abort();
  owner.older = null;
  // Only a list that already holds data is cancelled: cancelling its first load would leave it empty.
  if (hasPages(client.getQueryData<MessagePages>(key))) {
    await client.cancelQueries({ queryKey: key, exact: true });
  }
}

/**
 * The query behind a list. It never goes stale and is never refetched on mount, focus or reconnect; after
 * its first load it changes only by merges. The first page arrives with every write its owner kept while
 * it was on its way; should anything refetch a list that has data, the answer is merged in, and a jump
 * window (which ends before the newest messages) is kept: "Jump to latest" brings the newest page.
 */
export function messageListQuery(client: QueryClient, conversationId: string, threadRootId: string | null) {
  const key = listKey(conversationId, threadRootId);
  return queryOptions({
    queryKey: key,
    queryFn: async ({ signal }) => {
      const snapshot = client.getQueryData<MessagePages>(key);
      let fresh: FreshPage;
      try {
        fresh = await fetchPage(conversationId, threadRootId, null, signal);
      } catch (error) {
        dropWaiting(client, key);
        throw error;
      }
      const current = client.getQueryData<MessagePages>(key);
      if (hasPages(current)) return current.hasLater ? current : mergeLatestPage(current, fresh, snapshot);
      return replayWaiting(client, key, singlePage(fresh.messages, fresh.hasMore));
    },
    staleTime: staleTimes.messages,
    gcTime: Infinity,
    refetchOnMount: false,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
}

/**
 * Merges the newest page into a list that has data. One refresh per list at a time: a second call joins
 * the running one. A failed fetch changes nothing.
 */
export function refreshLatestPage(
  client: QueryClient,
  conversationId: string,
  threadRootId: string | null,
): Promise<void> {
  const key = listKey(conversationId, threadRootId);
  const owner = ownerOf(client, key);
  if (owner.refresh) return owner.refresh;
  const snapshot = client.getQueryData<MessagePages>(key);
  if (!hasPages(snapshot)) return Promise.resolve();
  const work = (async () => {
    let fresh: FreshPage;
    try {
      await cancelLoads(client, key);
      fresh = await fetchPage(conversationId, threadRootId, null);
    } catch {
      return;
    }
    await cancelLoads(client, key);
    client.setQueryData<MessagePages>(key, (current) => mergeLatestPage(current, fresh, snapshot));
  })().finally(() => {
    if (owner.refresh === work) owner.refresh = null;
  });
  owner.refresh = work;
  return work;
}

/**
 * Loads the page before the oldest cached message. A second call while one runs joins it; the page is
 * dropped when a refresh or jump replaced the list meanwhile. Fails with the request's error.
 */
export function loadOlderPage(
  client: QueryClient,
  conversationId: string,
  threadRootId: string | null,
): Promise<void> {
  const key = listKey(conversationId, threadRootId);
  const owner = ownerOf(client, key);
  if (owner.older) return owner.older.done;
  const list = client.getQueryData<MessagePages>(key);
  const param = olderCursor(list);
  if (!param || !list) return Promise.resolve();
  const oldestId = flatten(list)[0]?.id;
  const controller = new AbortController();
  const done = (async () => {
    let page: FreshPage;
    try {
      page = await fetchPage(conversationId, threadRootId, param, controller.signal);
    } catch (error) {
      if (controller.signal.aborted) return;
      throw error;
    }
    if (controller.signal.aborted) return;
    client.setQueryData<MessagePages>(key, (current) =>
      current && flatten(current)[0]?.id === oldestId && olderCursor(current) !== null
        ? prependOlder(current, page, param)
        : current,
    );
  })().finally(() => {
    if (owner.older?.controller === controller) owner.older = null;
  });
  owner.older = { controller, done };
  return done;
}

/** Refreshes every list someone is looking at; used after the event stream resynchronised. */
export function refreshObservedLists(client: QueryClient): Promise<void[]> {
  const lists = client
    .getQueryCache()
    .findAll({ queryKey: ['messages'] })
    .filter((query) => query.getObserversCount() > 0);
  return Promise.all(
    lists.map((query) => {
      const conversationId = query.queryKey[1];
      if (typeof conversationId !== 'string') return Promise.resolve();
      return refreshLatestPage(client, conversationId, threadOfKey(query.queryKey));
    }),
  );
}
