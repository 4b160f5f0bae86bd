// The one owner of each cached message list (per query client): every write to a list goes through it, and
// it knows which loads of that list are in flight. A write made while the list's first page is on its way
// has nothing to apply to yet; the owner keeps it and replays it on that page when it lands, so a live
// message, edit or own send made meanwhile is never dropped.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import { hasPages } from './merge';
import type { MessagePages } from './types';

export type ListKey = ReturnType<typeof queryKeys.messages>;

/** One change to a list; undefined or the same list means "nothing to change". */
export type ListChange = (list: MessagePages) => MessagePages | undefined;

interface OlderLoad {
  controller: AbortController;
  done: Promise<void>;
}

interface Owner {
  /** Writes waiting for the first page (the list has no data while its first load runs). */
  waiting: ListChange[];
  /** The newest-page refresh in flight: joined, never cancelled. */
  refresh: Promise<void> | null;
  /** The older page in flight: dropped when a newer write replaces the list. */
  older: OlderLoad | null;
}

const owners = new WeakMap<QueryClient, Map<string, Owner>>();

export function ownerOf(client: QueryClient, key: ListKey): Owner {
  let perClient = owners.get(client);
  if (!perClient) {
    perClient = new Map();
    owners.set(client, perClient);
  }
  const id = JSON.stringify(key);
  let owner = perClient.get(id);
  if (!owner) {
    owner = { waiting: [], refresh: null, older: null };
    perClient.set(id, owner);
  }
  return owner;
}

/** Whether the query behind the list is fetching (its first load, including the pauses between tries). */
export function isFetching(client: QueryClient, key: ListKey): boolean {
  const status = client.getQueryState(key)?.fetchStatus;
  return status === 'fetching' || status === 'paused';
}

/**
 * Applies a change to the list. A list with data changes at once; a list whose first page is on its way
 * keeps the change for that page; a list nobody loads is left alone (its first load brings everything).
 */
export function writeList(client: QueryClient, key: ListKey, change: ListChange): void {
  const list = client.getQueryData<MessagePages>(key);
  if (hasPages(list)) {
    const next = change(list);
    if (next && next !== list) client.setQueryData(key, next);
    return;
  }
  if (isFetching(client, key)) ownerOf(client, key).waiting.push(change);
}

/** The first page with every write that waited for it applied, in the order they were made. */
export function replayWaiting(client: QueryClient, key: ListKey, page: MessagePages): MessagePages {
  const owner = ownerOf(client, key);
  const waiting = owner.waiting;
  owner.waiting = [];
  return waiting.reduce((list, change) => change(list) ?? list, page);
}

/**
 * Forgets the writes that waited for a load that failed: the next load asks for the newest page again,
 * which holds them, and replaying them on it could put an old message after newer ones.
 */
export function dropWaiting(client: QueryClient, key: ListKey): void {
  ownerOf(client, key).waiting = [];
}

/**
 * Resolves once no load that would write over the list is in flight: the query's own load (first page or
 * refetch) and the newest-page refresh. A jump waits for this before putting its window in place, so that
 * a first page answering after the window can no longer replace it.
 */
export async function listSettled(client: QueryClient, key: ListKey): Promise<void> {
  for (;;) {
    const query = client.getQueryCache().find({ queryKey: key, exact: true });
    const owner = ownerOf(client, key);
    if (query && isFetching(client, key)) {
      // An in-flight fetch is joined, never restarted or cancelled.
      await query.fetch(undefined, { cancelRefetch: false }).catch(() => {});
    } else if (owner.refresh) {
      await owner.refresh;
    } else {
      return;
    }
  }
}
