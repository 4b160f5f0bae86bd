// Pure rules of approval requests, shared by the Approvals page and the inbox.

export interface Approval {
  id: string;
  agentId: string;
  scope: string;
  action: string;
  payloadJson: Record<string, unknown>;
  status: string;
  sensitive?: boolean;
  createdAt: string;
  expiresAt: string | null;
  conversationId: string | null;
  messageId: string | null;
}

export type Decision = 'approve' | 'deny';

// Credential-like requests are only ever denied: the server refuses to approve them as well.
const SENSITIVE = /credential|token|secret|password|passphrase|api.?key|access.?key/i;

export function isSensitive(a: Pick<Approval, 'scope' | 'action'>): boolean {
  return SENSITIVE.test(`${a.scope} ${a.action}`);
}

/** The longest decision note the server keeps. */
export const MAX_NOTE = 2000;

/** The body of a decision: a blank note is no note. */
export function decisionBody(decision: Decision, note: string): { decision: Decision; note?: string } {
  const trimmed = note.trim();
  return trimmed ? { decision, note: trimmed } : { decision };
}

/** Request details are worth showing only when the bot sent some. */
export function detailsText(payload: Record<string, unknown> | null | undefined): string | null {
  if (!payload || typeof payload !== 'object' || Object.keys(payload).length === 0) return null;
  return JSON.stringify(payload, null, 2);
}
