// Pure rules over the conversation list: live increments, read state and which conversation a path shows.
import type { ConversationList, ConversationSummary } from './types';

export interface IncomingMessage {
  memberId?: unknown;
  parentId?: unknown;
  mentions?: unknown;
}

/**
 * Counts a new message in its conversation. Thread replies, muted conversations and the member's own
 * messages do not count; the open conversation does (reading it clears it again). A list not loaded yet
 * stays absent, and a conversation not in the list is left for the next fetch.
 */
export function countNewMessage(
  list: ConversationList | undefined,
  conversationId: string,
  message: IncomingMessage,
  meMemberId: string | null,
  now: Date,
): ConversationList | undefined {
  if (!list) return list;
  if (message.parentId !== null && message.parentId !== undefined) return list;
  if (meMemberId !== null && message.memberId === meMemberId) return list;
  const mentioned =
    meMemberId !== null && Array.isArray(message.mentions) && message.mentions.includes(meMemberId);
  return updateConversation(list, conversationId, (c) =>
    c.muted
      ? c
      : {
          ...c,
          unreadCount: (c.unreadCount ?? 0) + 1,
          unreadMentions: (c.unreadMentions ?? 0) + (mentioned ? 1 : 0),
          lastMessageAt: now.toISOString(),
        },
  );
}

export function zeroCounts(list: ConversationList | undefined, conversationId: string) {
  return updateConversation(list, conversationId, (c) =>
    (c.unreadCount ?? 0) === 0 && (c.unreadMentions ?? 0) === 0
      ? c
      : { ...c, unreadCount: 0, unreadMentions: 0 },
  );
}

export function updateConversation<L extends ConversationList | undefined>(
  list: L,
  conversationId: string,
  change: (c: ConversationSummary) => ConversationSummary,
): L {
  if (!list) return list;
  let changed = false;
  const conversations = list.conversations.map((c) => {
    if (c.id !== conversationId) return c;
    const next = change(c);
    if (next !== c) changed = true;
    return next;
  });
  return changed ? ({ ...list, conversations } as L) : list;
}

/** The note-to-self DM of a member: the DM whose only participant is that member. */
export function selfDm(list: readonly ConversationSummary[], meMemberId: string) {
  return list.find((c) => c.kind === 'dm' && c.memberIds.length === 1 && c.memberIds[0] === meMemberId);
}

/** The DM that the DM screen of `memberId` shows; an exact pair wins over a larger DM holding both. */
export function dmWith(
  list: readonly ConversationSummary[],
  memberId: string,
  meMemberId: string,
  options: { skipArchived?: boolean } = {},
): ConversationSummary | undefined {
  if (memberId === meMemberId) return selfDm(list, meMemberId);
  const candidates = list.filter(
    (c) =>
      c.kind === 'dm' &&
      !(options.skipArchived && c.archived) &&
      c.memberIds.includes(memberId) &&
      c.memberIds.includes(meMemberId),
  );
  return candidates.find((c) => c.memberIds.length === 2) ?? candidates[0];
}

/** The conversation shown at a path ("/c/<id>" or "/d/<memberId>"), or null. */
export function resolveOpenConversation(
  path: string,
  list: readonly ConversationSummary[] | undefined,
  meMemberId: string | null | undefined,
): string | null {
  if (!meMemberId) return null;
  const match = /^\/(c|d)\/([^/?#]+)/.exec(path);
  if (!match) return null;
  const id = safeDecode(match[2]!);
  if (match[1] === 'c') return id;
  return dmWith(list ?? [], id, meMemberId)?.id ?? null;
}

function safeDecode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}
