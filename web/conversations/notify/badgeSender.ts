import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import type { ConversationList } from '../list';
import { unreadBadgeCount } from './badgeCount';

// Sends the icon count to the shell only when it changed. The first value (even 0) always goes out,
// because the shell may still show a count from before this page loaded.
export class BadgeSender {
  private last = -1;

  constructor(private readonly send: (count: number) => void) {}

  push(count: number): void {
    if (count === this.last) return;
    this.last = count;
    this.send(count);
  }
}

/**
 * Pushes the badge count now and after every change to a cached query whose key begins with
 * "conversations"; returns the unsubscribe.
 */
export function watchBadgeCount(client: QueryClient, badge: BadgeSender): () => void {
  const recompute = () =>
    badge.push(
      unreadBadgeCount(client.getQueryData<ConversationList>(queryKeys.conversations())?.conversations),
    );
  recompute();
  return client.getQueryCache().subscribe((event) => {
    const head = event.query.queryKey[0];
    if (typeof head === 'string' && head.startsWith('conversations')) recompute();
  });
}
