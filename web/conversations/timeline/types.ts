// What the timeline reads of a message. The message lists hold richer records; any of them fits here, so
// the timeline never depends on how a list is fetched or merged.

export interface MessageReaction {
  emoji: string;
  memberId: string;
}

export interface MessageAttachment {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
  width?: number;
  height?: number;
}

export interface TimelineMessage {
  id: string;
  seq?: number;
  conversationId: string;
  memberId: string;
  parentId?: string | null;
  bodyMd: string;
  attachmentsJson?: MessageAttachment[];
  mentions?: string[];
  ts: string;
  reactions?: MessageReaction[];
  replyCount?: number;
  editedAt?: string | null;
  deletedAt?: string | null;
  pinnedAt?: string | null;
  pinnedBy?: string | null;
}

/** One drawn row: a message, a day divider or the "new messages" divider. */
export type TimelineRow =
  | { kind: 'message'; id: string; message: TimelineMessage; grouped: boolean }
  | { kind: 'date'; id: string; label: string }
  | { kind: 'new'; id: string };
