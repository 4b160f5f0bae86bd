// The decisions of the conversation screens, kept apart from React so they can be checked directly.
import type { ConversationDetail } from './api';

/** Lower case, and every character outside a–z, 0–9, "-" and "_" becomes "-" ("Team Updates!" → "team-updates-"). */
export function normalizeChannelName(raw: string): string {
  return raw.toLowerCase().replace(/[^a-z0-9_-]/gu, '-');
}

export function isChannelAdmin(detail: ConversationDetail | undefined, meMemberId: string): boolean {
  return Boolean(detail?.members.some((m) => m.memberId === meMemberId && m.role === 'admin'));
}

/** Moderation needs both the server's moderated policy and the workspace admin role. */
export function canModerate(memberPolicy: unknown, workspaceRole: string | undefined): boolean {
  return memberPolicy === 'moderated' && workspaceRole === 'admin';
}

/** The delete prompt's answer must equal this exactly; a leading "#" is refused. */
export function deleteConfirmName(name: string | null | undefined, thisChannel: string): string {
  return name ? name : thisChannel;
}

export function deleteNameMatches(answer: string | null, expected: string): boolean {
  return answer !== null && answer === expected;
}

/** Member ids typing in a conversation, other than me, oldest keystroke first. */
export function othersTyping(perMember: Record<string, number> | undefined, me: string): string[] {
  return Object.entries(perMember ?? {})
    .filter(([memberId]) => memberId !== me)
    .sort((a, b) => a[1] - b[1])
    .map(([memberId]) => memberId);
}

const PIN_LIMIT = 280;

/** A pin's preview: Markdown marks removed, trimmed, and cut to 280 characters. */
export function pinExcerpt(body: string): string {
  const plain = body.replace(/[*_`>#[\]]/g, '').trim();
  return plain.length > PIN_LIMIT ? `${plain.slice(0, PIN_LIMIT)}…` : plain;
}

/** A jump is handled once per conversation and message, whatever its outcome. */
export function jumpKey(conversationId: string, messageId: string | null): string | null {
  return messageId ? `${conversationId}:${messageId}` : null;
}
