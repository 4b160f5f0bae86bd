// One item of the signed-in member's conversation list, as the server sends it.

export interface ConversationSummary {
  id: string;
  kind: 'channel' | 'dm';
  /** Channels only; shown after "#". */
  name?: string;
  topic?: string | null;
  /** A note-to-self DM holds exactly one id, the member's own. */
  memberIds: string[];
  muted?: boolean;
  archived?: boolean;
  /** Top-level messages from others not yet read; absent reads as 0. */
  unreadCount?: number;
  /** Of those, the ones that mention the member. */
  unreadMentions?: number;
  lastMessageAt?: string | null;
  /** The member's read position, used for the new-messages divider. */
  lastReadAt?: string | null;
}

export interface ConversationList {
  conversations: ConversationSummary[];
}
