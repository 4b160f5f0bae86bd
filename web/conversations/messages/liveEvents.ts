// Message events applied to every cached list of their conversation, shown or not, so that a deleted or
// edited message is already right when the user comes back to a list.
import type { QueryClient } from '@tanstack/react-query';
import type { Me } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';
import {
  applyEdited,
  applyNewMessage,
  applyPinned,
  applyReaction,
  flatten,
  hasPages,
  mapMessage,
  removeMessage,
  trimToNewest,
} from './merge';
import { threadOfKey } from './listCache';
import { writeList, type ListKey } from './listOwner';
import { HIDDEN_LIST_KEEP } from './listTrimming';
import type { Message, MessagePages } from './types';
import { textOrNull } from '@/api/guards';

export const MESSAGE_EVENT_TYPES: readonly string[] = [
  'message.new',
  'message.edited',
  'message.deleted',
  'reaction.toggled',
  'message.pinned',
];

function isMessage(value: unknown): value is Message {
  const m = value as Partial<Message> | null;
  return typeof m === 'object' && m !== null && typeof m.id === 'string' && typeof m.memberId === 'string';
}

/** The change one event makes to one list (the same list when it does not concern it). */
function changeFor(
  event: StreamEvent,
  threadRootId: string | null,
  ownMemberId: string | null,
  deletedReplyOf: string | null,
): ((list: MessagePages) => MessagePages | undefined) | null {
  const messageId = textOrNull(event.messageId);
  switch (event.type) {
    case 'message.new':
      return isMessage(event.message)
        ? (list) => applyNewMessage(list, threadRootId, event.message as Message, ownMemberId)
        : null;
    case 'message.edited':
      if (!messageId || typeof event.bodyMd !== 'string') return null;
      return (list) =>
        applyEdited(
          list,
          messageId,
          event.bodyMd as string,
          textOrNull(event.editedAt) ?? undefined,
          Array.isArray(event.mentions) ? event.mentions.filter((id) => typeof id === 'string') : undefined,
        );
    case 'message.deleted':
      if (!messageId) return null;
      // The top-level list does not hold the reply, only its root's count.
      if (deletedReplyOf && threadRootId === null) {
        return (list) =>
          mapMessage(list, deletedReplyOf, (root) => ({
            ...root,
            replyCount: Math.max(0, (root.replyCount ?? 0) - 1),
          }));
      }
      return (list) => removeMessage(list, messageId);
    case 'reaction.toggled': {
      const memberId = textOrNull(event.memberId);
      const emoji = textOrNull(event.emoji);
      if (!messageId || !memberId || !emoji) return null;
      return (list) => applyReaction(list, messageId, memberId, emoji, event.added === true);
    }
    case 'message.pinned':
      if (!messageId) return null;
      return (list) => applyPinned(list, messageId, textOrNull(event.pinnedAt), textOrNull(event.memberId));
    default:
      return null;
  }
}

/** The thread root of a cached reply, found in whichever list of the conversation holds it. */
function parentOf(queries: readonly { state: { data: unknown } }[], messageId: string | null): string | null {
  if (!messageId) return null;
  for (const query of queries) {
    const found = flatten(query.state.data as MessagePages | undefined).find((m) => m.id === messageId);
    if (found?.parentId) return found.parentId;
  }
  return null;
}

/**
 * Applies a message event to the cached lists. A list whose first page is loading gets it when the page
 * lands; a list nobody loads is left alone.
 */
export function applyMessageEvent(client: QueryClient, event: StreamEvent): void {
  if (!MESSAGE_EVENT_TYPES.includes(event.type)) return;
  const message = event.message as Partial<Message> | undefined;
  const conversationId = textOrNull(event.conversationId) ?? textOrNull(message?.conversationId);
  // Without a conversation id the event can only be matched by message id, which is harmless everywhere.
  const queries = client.getQueryCache().findAll({
    queryKey: conversationId ? ['messages', conversationId] : ['messages'],
  });
  const ownMemberId = client.getQueryData<Me | null>(queryKeys.me())?.memberId ?? null;
  const deletedReplyOf =
    event.type === 'message.deleted' ? parentOf(queries, textOrNull(event.messageId)) : null;
  for (const query of queries) {
    const change = changeFor(event, threadOfKey(query.queryKey), ownMemberId, deletedReplyOf);
    if (!change) return;
    const key = query.queryKey as ListKey;
    const list = query.state.data as MessagePages | undefined;
    if (!hasPages(list)) {
      // A list whose first page is on its way gets the change when the page lands.
      writeList(client, key, change);
      continue;
    }
    let next = change(list);
    // A list off screen keeps only its newest messages while new ones arrive (see trimToNewest).
    if (next && event.type === 'message.new' && query.getObserversCount() === 0) {
      next = trimToNewest(next, HIDDEN_LIST_KEEP);
    }
    if (next && next !== list) client.setQueryData(key, next);
  }
  if ((event.type === 'message.deleted' || event.type === 'message.pinned') && conversationId) {
    void client.invalidateQueries({ queryKey: queryKeys.pins(conversationId) });
  }
}
