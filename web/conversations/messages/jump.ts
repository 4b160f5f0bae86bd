// Jumps: the list of the target (the conversation or the target's thread) becomes a window around it.
import type { QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { appendQuery } from '@/api/origin';
import { mergeAroundWindow } from './merge';
import { cancelLoads, listKey } from './listCache';
import { listSettled } from './listOwner';
import type { AroundWindow, JumpResult, MessagePages } from './types';

export interface JumpRequest {
  messageId: string;
  before?: number;
  after?: number;
}

/** Counts a screen's jumps so that only the latest one writes; one per hosting screen. */
export class JumpCounter {
  private latest = 0;
  next(): number {
    this.latest += 1;
    return this.latest;
  }
  isLatest(ticket: number): boolean {
    return ticket === this.latest;
  }
}

export function aroundPath(conversationId: string, request: JumpRequest): string {
  let path = `/conversations/${encodeURIComponent(conversationId)}/messages/around`;
  path = appendQuery(path, 'messageId', request.messageId);
  path = appendQuery(path, 'before', String(request.before ?? 25));
  path = appendQuery(path, 'after', String(request.after ?? 25));
  return path;
}

/**
 * Loads the window around a message and puts it in place of the target's list. Rejects when the request
 * fails (nothing changes); a jump overtaken by a later one resolves without touching any cache.
 */
export async function jumpToMessage(
  client: QueryClient,
  conversationId: string,
  request: JumpRequest,
  counter: JumpCounter,
): Promise<JumpResult> {
  const ticket = counter.next();
  const window = await api.get<AroundWindow>(aroundPath(conversationId, request));
  const result: JumpResult = {
    parentId: window.parentId ?? null,
    parentMessage: window.parentMessage ?? null,
    targetId: window.targetId,
  };
  if (!counter.isLatest(ticket)) return result;
  const key = listKey(conversationId, window.parentId ?? null);
  // The list's own load and its refresh land first: either would otherwise replace the window with the
  // newest page and take the target away (a cold open from search, the bell or a notification).
  await listSettled(client, key);
  if (!counter.isLatest(ticket)) return result;
  await cancelLoads(client, key);
  client.setQueryData<MessagePages>(key, (current) => mergeAroundWindow(current, window));
  return result;
}
