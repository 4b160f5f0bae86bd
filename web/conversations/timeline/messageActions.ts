// The per-message requests. Reactions, pins, edits and deletes change nothing locally: the realtime event
// that follows updates every list that holds the message.
import { api } from '@/api/request';
import { queryClient } from '@/api/queryClient';
import { markUnreadFrom } from '@/conversations/list';

const path = (id: string) => `/messages/${encodeURIComponent(id)}`;

export function toggleReaction(messageId: string, emoji: string): void {
  api.post(`${path(messageId)}/reactions`, { emoji }).catch(() => undefined);
}

export function togglePin(messageId: string): void {
  api.post(`${path(messageId)}/pin`, {}).catch(() => undefined);
}

export function editMessage(messageId: string, bodyMd: string): Promise<unknown> {
  return api.patch(path(messageId), { bodyMd });
}

export function deleteMessage(messageId: string): Promise<unknown> {
  return api.del(path(messageId));
}

/** The conversation shows as unread from this message on; a failure leaves it read. */
export function markUnreadFromHere(messageId: string): void {
  markUnreadFrom(queryClient, messageId).catch(() => undefined);
}
