// The thread's replies and the reply send, from the message lists. The panel shows the thread's newest page
// (and whatever a jump brought in); it never loads older replies.
import { useCallback } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { sendMessage, useMessageList, type Attachment, type Message } from '@/conversations/messages';

export interface ThreadData {
  replies: readonly Message[];
  send(bodyMd: string, attachments: Attachment[], clientMessageId: string): Promise<unknown>;
}

export function useThreadData(conversationId: string, rootId: string, skipRefresh: boolean): ThreadData {
  const client = useQueryClient();
  const list = useMessageList(conversationId, rootId, { skipRefreshRequest: skipRefresh });
  const send = useCallback(
    (bodyMd: string, attachments: Attachment[], clientMessageId: string) =>
      sendMessage(client, { conversationId, parentId: rootId, bodyMd, attachments, clientMessageId }),
    [client, conversationId, rootId],
  );
  return { replies: list.messages, send };
}
