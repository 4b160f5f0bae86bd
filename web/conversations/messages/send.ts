// Optimistic sending: the message shows at once as a placeholder and is swapped for the stored copy.
import type { QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { appendMessage, hasPages, removeMessage } from './merge';
import { cancelLoads, listKey, refreshLatestPage } from './listCache';
import { writeList } from './listOwner';
import type { Attachment, Message, MessagePages } from './types';

export interface SendInput {
  conversationId: string;
  /** The thread root for a reply; absent or null for a top-level message. */
  parentId?: string | null;
  bodyMd: string;
  attachments?: Attachment[];
  /** Makes a retry of the same message idempotent on the server. */
  clientMessageId: string;
}

/** A send not answered by then has failed; the composer is free again and a retry reuses the client id. */
export const SEND_TIMEOUT_MS = 20_000;

export function placeholderId(): string {
  return `tmp_${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;
}

export function buildPlaceholder(input: SendInput, now = new Date()): Message {
  return {
    id: placeholderId(),
    conversationId: input.conversationId,
    memberId: 'me',
    parentId: input.parentId ?? null,
    bodyMd: input.bodyMd,
    attachmentsJson: input.attachments ?? [],
    mentions: [],
    ts: now.toISOString(),
    reactions: [],
    replyCount: 0,
    clientMessageId: input.clientMessageId,
  };
}

/**
 * Sends a message and resolves with the stored copy; rejects with the request's `ApiError` after taking
 * the placeholder away (the composer keeps the text).
 */
export async function sendMessage(client: QueryClient, input: SendInput): Promise<Message> {
  const key = listKey(input.conversationId, input.parentId ?? null);
  const placeholder = buildPlaceholder(input);
  const list = client.getQueryData<MessagePages>(key);
  if (hasPages(list)) await cancelLoads(client, key);
  // A list whose first page is still loading shows the placeholder as soon as the page lands.
  writeList(client, key, (current) => appendMessage(current, placeholder));
  // A list showing a jump window ends before the newest messages; the own message belongs after them.
  if (list?.hasLater) void refreshLatestPage(client, input.conversationId, input.parentId ?? null);
  let stored: Message;
  try {
    const answer = await api.post<{ message: Message }>(
      `/conversations/${encodeURIComponent(input.conversationId)}/messages`,
      {
        bodyMd: input.bodyMd,
        parentId: input.parentId ?? null,
        attachments: input.attachments ?? [],
        clientMessageId: input.clientMessageId,
      },
      { timeoutMs: SEND_TIMEOUT_MS },
    );
    stored = answer.message;
  } catch (error) {
    writeList(client, key, (current) => removeMessage(current, placeholder.id));
    throw error;
  }
  writeList(client, key, (current) => appendMessage(removeMessage(current, placeholder.id), stored));
  return stored;
}
