// The message record as the server sends it, and the shape of a cached message list.

export interface Attachment {
  key: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
  width?: number;
  height?: number;
}

export interface Reaction {
  emoji: string;
  memberId: string;
}

export interface Message {
  id: string;
  /** Position in the conversation; root and thread lists share it, so a root list has gaps. */
  seq?: number;
  conversationId: string;
  /** "me" on an optimistic placeholder. */
  memberId: string;
  parentId: string | null;
  bodyMd: string;
  attachmentsJson: Attachment[];
  mentions: string[];
  ts: string;
  reactions: Reaction[];
  replyCount: number;
  editedAt?: string;
  deletedAt?: string;
  pinnedAt?: string | null;
  pinnedBy?: string | null;
  /** Echoed by the server when the send carried one; lets a placeholder meet its stored copy. */
  clientMessageId?: string;
  /** Set on a placeholder whose send failed or went unanswered: the row offers Retry and Discard. */
  sendFailed?: boolean;
}

export interface MessagePage {
  messages: Message[];
  hasMore: boolean;
}

/** Cursor of the request that produced a page; null for the newest page. */
export type PageParam = { beforeSeq: number } | { before: string } | null;

/**
 * One cached list (a conversation's top-level messages or one thread). Pages are oldest first.
 * `hasLater` is set after a jump whose window stops short of the newest messages: the list then ends
 * before the conversation does, and only a refresh of the newest page closes that gap.
 */
export interface MessagePages {
  pages: MessagePage[];
  pageParams: PageParam[];
  hasLater?: boolean;
}

/** A page as the server answers it. */
export interface FreshPage {
  messages: Message[];
  hasMore: boolean;
}

export interface AroundWindow {
  messages: Message[];
  targetId: string;
  hasEarlier: boolean;
  hasLater: boolean;
  parentId: string | null;
  parentMessage: Message | null;
}

export interface JumpResult {
  parentId: string | null;
  parentMessage: Message | null;
  targetId: string;
}
