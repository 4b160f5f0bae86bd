// Whether a new message becomes an OS notification: a pure decision over the event and a snapshot of
// what the client knows at that instant. The reasons are stable words other parts and logs rely on.
import { buildDeepLink, parseDeepLink } from '@/boot/deepLink';
import { notificationPlainText } from './plainText';

export interface NotificationConversation {
  kind: 'channel' | 'dm';
  name?: string;
  muted?: boolean;
  memberIds: string[];
}

export interface NotificationContext {
  meMemberId: string | null;
  workspaceId: string | null;
  windowFocused: boolean;
  openConversationId: string | null;
  conversation(id: string): NotificationConversation | null;
  memberName(memberId: string): string | null;
  /** Members the user blocked; their messages never notify. */
  isBlocked?(memberId: string): boolean;
}

export type SkipReason =
  | 'not_a_message'
  | 'malformed'
  | 'no_identity'
  | 'own'
  | 'blocked'
  | 'deleted'
  | 'unknown_conversation'
  | 'muted'
  | 'not_addressed'
  | 'empty';

export type NotificationDecision =
  | { action: 'show'; title: string; body: string; link: string; tag: string }
  | { action: 'inapp' }
  | { action: 'skip'; reason: SkipReason };

interface EventLike {
  type?: unknown;
  conversationId?: unknown;
  message?: unknown;
}

interface MessageLike {
  id: string;
  memberId: string;
  bodyMd?: unknown;
  mentions?: unknown;
  deletedAt?: unknown;
  attachmentsJson?: unknown;
}

function asMessage(value: unknown): MessageLike | null {
  const m = value as Partial<MessageLike> | null;
  if (typeof m !== 'object' || m === null || Array.isArray(m)) return null;
  return typeof m.id === 'string' && typeof m.memberId === 'string' ? (m as MessageLike) : null;
}

function firstAttachmentName(message: MessageLike): string {
  const list = message.attachmentsJson;
  if (!Array.isArray(list) || list.length === 0) return '';
  const name = (list[0] as { name?: unknown } | null)?.name;
  return typeof name === 'string' ? name : '';
}

const skip = (reason: SkipReason): NotificationDecision => ({ action: 'skip', reason });

export function decideDesktopNotification(
  event: EventLike,
  context: NotificationContext,
): NotificationDecision {
  if (event.type !== 'message.new') return skip('not_a_message');
  const message = asMessage(event.message);
  if (typeof event.conversationId !== 'string' || !message) return skip('malformed');
  const conversationId = event.conversationId;
  const { meMemberId, workspaceId } = context;
  if (!meMemberId || !workspaceId) return skip('no_identity');
  if (message.memberId === meMemberId) return skip('own');
  if (context.isBlocked?.(message.memberId)) return skip('blocked');
  if (message.deletedAt) return skip('deleted');
  const conversation = context.conversation(conversationId);
  if (!conversation) return skip('unknown_conversation');
  if (conversation.muted) return skip('muted');
  const mentions = Array.isArray(message.mentions) ? message.mentions : [];
  if (conversation.kind !== 'dm' && !mentions.includes(meMemberId)) return skip('not_addressed');

  let body = notificationPlainText(typeof message.bodyMd === 'string' ? message.bodyMd : '');
  if (!body) {
    const name = firstAttachmentName(message);
    if (name) body = `📎 ${name}`;
  }
  if (!body) return skip('empty');
  if (context.windowFocused && context.openConversationId === conversationId) return { action: 'inapp' };

  let title = context.memberName(message.memberId) ?? 'Brindlow';
  if (conversation.kind === 'channel' && conversation.name) title += ` · #${conversation.name}`;
  return {
    action: 'show',
    title,
    body,
    link: conversationLink(workspaceId, conversationId, message.id),
    tag: conversationId,
  };
}

/** The link that opens the conversation at the message; without the message when its id cannot be carried. */
export function conversationLink(workspaceId: string, conversationId: string, messageId: string): string {
  const full = buildDeepLink({ kind: 'conversation', workspaceId, conversationId, messageId });
  return parseDeepLink(full)
    ? full
    : buildDeepLink({ kind: 'conversation', workspaceId, conversationId, messageId: null });
}
