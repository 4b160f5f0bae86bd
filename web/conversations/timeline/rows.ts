// Turning a message list into drawn rows: day dividers, the "new messages" divider after the read marker,
// and grouping of quick follow-ups by the same author.
import type { TimelineRow } from './types';
import type { Message } from '@/conversations/messages';

/** Follow-ups closer than this to the previous message of the same author share its header. */
export const GROUP_WINDOW_MS = 300_000;

function timeOf(ts: string): number | null {
  const at = Date.parse(ts);
  return Number.isNaN(at) ? null : at;
}

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

/** The local calendar day as "YYYY-MM-DD", or null for an unreadable time. */
export function localDayKey(ts: string): string | null {
  const at = timeOf(ts);
  if (at === null) return null;
  const d = new Date(at);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export function buildTimelineRows(
  messages: readonly Message[],
  readUpToId: string | null,
  dayLabel: (ts: string) => string,
): TimelineRow[] {
  const rows: TimelineRow[] = [];
  let previous: Message | null = null;
  let previousDay: string | null | undefined;
  let groupOpen = false;

  for (const message of messages) {
    if (message.deletedAt) continue;
    if (previous && previous.id === readUpToId) {
      rows.push({ kind: 'new', id: `new-${message.id}` });
      groupOpen = false;
    }
    const day = localDayKey(message.ts);
    if (previous === null || day !== previousDay) {
      rows.push({ kind: 'date', id: day ? `day-${day}` : `day-${message.id}`, label: dayLabel(message.ts) });
      groupOpen = false;
    }
    const grouped = groupOpen && previous !== null && followsClosely(previous, message);
    rows.push({ kind: 'message', id: message.id, message, grouped });
    previous = message;
    previousDay = day;
    groupOpen = true;
  }
  return rows;
}

function followsClosely(previous: Message, message: Message): boolean {
  if (previous.memberId !== message.memberId) return false;
  if ((previous.parentId ?? null) !== (message.parentId ?? null)) return false;
  const before = timeOf(previous.ts);
  const at = timeOf(message.ts);
  if (before === null || at === null) return false;
  const gap = at - before;
  return gap >= 0 && gap < GROUP_WINDOW_MS;
}

/** Visible messages after the read marker; 0 without a marker or when it is not among them. */
export function countNewMessages(messages: readonly Message[], readUpToId: string | null): number {
  if (readUpToId === null) return 0;
  const visible = messages.filter((m) => !m.deletedAt);
  const at = visible.findIndex((m) => m.id === readUpToId);
  return at < 0 ? 0 : visible.length - at - 1;
}

/**
 * The read marker of an open conversation: the last loaded message the user had read, judged by the
 * conversation's last-read time as it was before this visit marked it read. Null when none qualifies.
 */
export function readMarkerFor(
  messages: readonly Message[],
  lastReadAt: string | null | undefined,
): string | null {
  const readAt = lastReadAt ? timeOf(lastReadAt) : null;
  if (readAt === null) return null;
  let marker: string | null = null;
  for (const message of messages) {
    const at = timeOf(message.ts);
    if (at !== null && at <= readAt) marker = message.id;
  }
  return marker;
}
