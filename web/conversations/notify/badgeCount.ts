// The number the shell shows on its icon: unread direct messages plus channel mentions.
import type { ConversationSummary } from '../list';

export function unreadBadgeCount(list: readonly ConversationSummary[] | undefined): number {
  let count = 0;
  for (const c of list ?? []) {
    if (c.muted || c.archived) continue;
    count += (c.kind === 'dm' ? c.unreadCount : c.unreadMentions) ?? 0;
  }
  return count;
}
