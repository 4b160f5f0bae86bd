// What the moderation screens compute from the server's answers, kept free of React so it can be tested
// on its own: error phrases, the report note's limits, and how a report card names its target.
/** A sentence of the phrase list (its English text is its key). */
type PhraseKey = string;

export const NOTE_LIMIT = 500;

export const REASONS = ['spam', 'harassment', 'inappropriate', 'other'] as const;
export type Reason = (typeof REASONS)[number];

export const REASON_PHRASES: Record<Reason, PhraseKey> = {
  spam: 'Spam or a scam',
  harassment: 'Harassment or bullying',
  inappropriate: 'Inappropriate content',
  other: 'Something else',
};

const ERROR_PHRASES: Record<string, PhraseKey> = {
  cannot_report_self: "You can't report yourself.",
  cannot_block_self: "You can't block yourself.",
  not_found: 'That is no longer there.',
  invalid_report: 'Pick a reason, and keep the note under 500 characters.',
  invalid_action: "That action doesn't apply to this report.",
  already_resolved: 'Someone already handled this report.',
  admin_only: 'Only team admins can do that.',
  http_429: 'Too many attempts. Try again in a little while.',
  rate_limited: 'Too many attempts. Try again in a little while.',
};

/** The phrase for a failed moderation request, by the error's message (the server's code). */
export function moderationError(error: unknown): PhraseKey {
  const code = error instanceof Error ? error.message : '';
  return ERROR_PHRASES[code] ?? 'Something went wrong. Try again.';
}

/** Code points, so an emoji counts as one whatever its UTF-16 length. */
export function codePoints(text: string): number {
  return Array.from(text).length;
}

/** Sending needs a reason and a trimmed note within the limit. */
export function canSendReport(reason: string | null, note: string): boolean {
  return reason !== null && codePoints(note.trim()) <= NOTE_LIMIT;
}

export interface ReportSnapshot {
  name?: string | null;
  conversationKind?: string | null;
  conversationName?: string | null;
  text?: string | null;
  statusEmoji?: string | null;
  statusText?: string | null;
  avatarUrl?: string | null;
}

export interface ReportRecord {
  id: string;
  reason: string;
  note?: string | null;
  createdAt: string;
  targetKind: string;
  reporter?: { name?: string | null } | null;
  targetName?: string | null;
  snapshot?: ReportSnapshot | null;
  status: string;
  resolution?: string | null;
  resolvedAt?: string | null;
}

/** Who was reported: the directory's name, else the name in the copy, else nobody in particular. */
export function targetLabel(report: ReportRecord): { name: string } | { phrase: PhraseKey } {
  const name = report.targetName || report.snapshot?.name;
  return name ? { name } : { phrase: 'a member' };
}

/** Where a reported message was said: a direct message or a named channel; nothing otherwise. */
export function placeOf(report: ReportRecord): { phrase: PhraseKey } | { channel: string } | null {
  if (report.targetKind !== 'message') return null;
  const snap = report.snapshot;
  if (snap?.conversationKind === 'dm') return { phrase: 'a direct message' };
  if (snap?.conversationKind === 'channel' && snap.conversationName)
    return { channel: `#${snap.conversationName}` };
  return null;
}

/** The line under a profile report: its status, else that it had a photo, else that it had neither. */
export function profileSummary(
  snapshot: ReportSnapshot | null | undefined,
): { text: string } | { phrase: PhraseKey } {
  const emoji = snapshot?.statusEmoji ?? '';
  const text = snapshot?.statusText ?? '';
  if (emoji || text) return { text: [emoji, text].filter(Boolean).join(' ') };
  if (snapshot?.avatarUrl) return { phrase: 'Profile photo' };
  return { phrase: 'No status set' };
}

export function resolutionPhrase(resolution: string | null | undefined): PhraseKey {
  if (resolution === 'dismiss') return 'Dismissed';
  if (resolution === 'handled') return 'Handled';
  if (resolution === 'remove_message') return 'Message removed';
  return 'Open';
}

export function reasonLabel(reason: string): { phrase: PhraseKey } | { text: string } {
  return reason in REASON_PHRASES ? { phrase: REASON_PHRASES[reason as Reason] } : { text: reason };
}
