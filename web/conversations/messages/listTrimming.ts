// Keeps a long session's message lists small. A list nobody looks at any more is cut to its newest
// messages (scrolling back to them again reloads the rest page by page); the lists of a conversation the
// member lost or of a team they left are dropped whole. Lists are never dropped just for being old: a
// message that could not be sent lives only in its list until it is retried or discarded.
import type { QueryClient } from '@tanstack/react-query';
import type { Me } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { PAGE_LIMIT } from './listCache';
import { hasPages, trimToNewest } from './merge';
import type { MessagePages } from './types';

/** Two pages: a conversation opened again shows at once, and more comes back as it is scrolled. */
export const HIDDEN_LIST_KEEP = 2 * PAGE_LIMIT;

/** Cuts a list that has just lost its last observer to its newest messages. */
function trimUnobserved(client: QueryClient, key: readonly unknown[], data: unknown): void {
  const list = data as MessagePages | undefined;
  if (!hasPages(list)) return;
  const next = trimToNewest(list, HIDDEN_LIST_KEEP);
  if (next !== list) client.setQueryData(key, next);
}

/** Conversations whose lists go as soon as nobody looks at them (per query client). */
const gone = new WeakMap<QueryClient, Set<string>>();

/**
 * Drops the lists of a conversation the member lost (deleted, or membership revoked): at once when nobody
 * looks at them, else when the screen showing them closes.
 */
export function forgetLists(client: QueryClient, conversationId: string): void {
  let set = gone.get(client);
  if (!set) gone.set(client, (set = new Set()));
  set.add(conversationId);
  client.removeQueries({
    queryKey: ['messages', conversationId],
    predicate: (query) => query.getObserversCount() === 0,
  });
}

function forgetTeamLists(client: QueryClient): void {
  client.removeQueries({ queryKey: ['messages'], predicate: (query) => query.getObserversCount() === 0 });
}

/** Installs the trimming on a query client; the returned function removes it. */
export function keepListsSmall(client: QueryClient): () => void {
  let team = client.getQueryData<Me | null>(queryKeys.me())?.workspaceId;
  return client.getQueryCache().subscribe((event) => {
    const key = event.query.queryKey;
    if (event.type === 'observerRemoved' && key[0] === 'messages') {
      if (event.query.getObserversCount() > 0) return;
      if (typeof key[1] === 'string' && gone.get(client)?.has(key[1])) {
        client.removeQueries({ queryKey: key, exact: true });
      } else {
        trimUnobserved(client, key, event.query.state.data);
      }
      return;
    }
    if (event.type === 'updated' && key[0] === 'me' && key.length === 1) {
      const now = (event.query.state.data as Me | null | undefined)?.workspaceId;
      // Another team: the previous team's conversations are not reachable from this one.
      if (team !== undefined && now !== undefined && now !== team) forgetTeamLists(client);
      if (now !== undefined) team = now;
    }
  });
}
