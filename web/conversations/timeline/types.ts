import type { Message } from '@/conversations/messages';

/** One drawn row: a message, a day divider or the "new messages" divider. */
export type TimelineRow =
  | { kind: 'message'; id: string; message: Message; grouped: boolean }
  | { kind: 'date'; id: string; label: string }
  | { kind: 'new'; id: string };
