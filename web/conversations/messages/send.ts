// Optimistic sending: the message shows at once as a placeholder and is swapped for the stored copy. A send
// that fails or is not answered stays in the list marked "not sent", where the member retries it (under the
// same client id, so the server stores it once however often it is tried) or discards it.
import type { QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { appendMessage, flatten, hasPages, mapMessage, removeMessage } from './merge';
import { cancelLoads, listKey, refreshLatestPage } from './listCache';
import { isFetching, writeList, type ListKey } from './listOwner';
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

/** Failures whose message stays in its list as a "not sent" row; any other failure lost the message. */
const heldFailures = new WeakSet<object>();

/** Whether a failed send's message is still shown (as "not sent"), so its text need not go back anywhere. */
export function heldAsNotSent(error: unknown): boolean {
  return typeof error === 'object' && error !== null && heldFailures.has(error);
}

const keyOf = (m: Pick<Message, 'conversationId' | 'parentId'>) =>
  listKey(m.conversationId, m.parentId ?? null);

function markFailed(client: QueryClient, key: ListKey, id: string, failed: boolean): void {
  writeList(client, key, (list) =>
    mapMessage(list, id, (m) => (failed ? { ...m, sendFailed: true } : { ...m, sendFailed: undefined })),
  );
}

/** Posts the placeholder's message and puts the answer in its place, or marks it "not sent". */
async function deliver(client: QueryClient, key: ListKey, placeholder: Message): Promise<Message> {
  let stored: Message;
  try {
    const answer = await api.post<{ message: Message }>(
      `/conversations/${encodeURIComponent(placeholder.conversationId)}/messages`,
      {
        bodyMd: placeholder.bodyMd,
        parentId: placeholder.parentId ?? null,
        attachments: placeholder.attachmentsJson ?? [],
        clientMessageId: placeholder.clientMessageId,
      },
      { timeoutMs: SEND_TIMEOUT_MS },
    );
    stored = answer.message;
  } catch (error) {
    markFailed(client, key, placeholder.id, true);
    const held =
      flatten(client.getQueryData<MessagePages>(key)).some((m) => m.id === placeholder.id) ||
      isFetching(client, key);
    if (held && typeof error === 'object' && error !== null) heldFailures.add(error);
    throw error;
  }
  writeList(client, key, (current) => appendMessage(removeMessage(current, placeholder.id), stored));
  return stored;
}

/**
 * Sends a message and resolves with the stored copy. On failure it rejects with the request's `ApiError`
 * and the placeholder stays, marked "not sent" (`heldAsNotSent` tells whether it could be kept).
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
  return deliver(client, key, placeholder);
}

/** Sends a "not sent" message again, under its first client id; it shows as being sent meanwhile. */
export function retrySend(client: QueryClient, placeholder: Message): Promise<Message> {
  const key = keyOf(placeholder);
  markFailed(client, key, placeholder.id, false);
  return deliver(client, key, { ...placeholder, sendFailed: undefined });
}

/** Takes a "not sent" message out of its list for good. */
export function discardSend(client: QueryClient, placeholder: Message): void {
  writeList(client, keyOf(placeholder), (list) => removeMessage(list, placeholder.id));
}
