// The thread's replies and the reply send, from the message lists.
import type { MessageAttachment, TimelineMessage } from '@/conversations/timeline/types';

export interface ThreadData {
  replies: readonly TimelineMessage[];
  send(bodyMd: string, attachments: MessageAttachment[], clientMessageId: string): Promise<unknown>;
}

export function useThreadData(_conversationId: string, _rootId: string, _skipRefresh: boolean): ThreadData {
  return { replies: [], send: () => Promise.reject(new Error('not_ready')) };
}
