// The hook a timeline uses to show one list: the conversation's top-level messages or one thread.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { eventStream } from '@/realtime/eventStream';
import { useConversationEvents } from '../liveListener';
import { flatten, hasOlder } from './merge';
import { JumpCounter, jumpToMessage, type JumpRequest } from './jump';
import { loadOlderPage, messageListQuery, refreshLatestPage } from './listCache';
import type { JumpResult, Message } from './types';

export interface MessageListOptions {
  /** Leaves the newest page alone when the list is shown (a thread opened by a jump). */
  skipRefreshRequest?: boolean;
}

export interface MessageListView {
  /** Every loaded message, oldest first. */
  messages: Message[];
  /** The first page is still loading. */
  isLoading: boolean;
  /** The first page failed to load (the view may offer to try again with `refreshLatest`). */
  error: unknown;
  /** Older messages exist on the server. */
  hasOlder: boolean;
  /**
   * The list ends before the newest messages (after a jump); offer "Jump to latest", which calls
   * `refreshLatest`.
   */
  hasLater: boolean;
  isLoadingOlder: boolean;
  /** Rejects with the request's error; a failed load changes nothing. */
  loadOlder(): Promise<void>;
  /** Merges the newest page in (or loads the first page if none is held). */
  refreshLatest(): Promise<void>;
  /** Puts a window around the message in place of its list; rejects when the request fails. */
  jumpTo(request: JumpRequest | string): Promise<JumpResult>;
}

export function useMessageList(
  conversationId: string | null | undefined,
  threadRootId?: string | null,
  options: MessageListOptions = {},
): MessageListView {
  const client = useQueryClient();
  const root = threadRootId ?? null;
  const skip = options.skipRefreshRequest === true;
  useConversationEvents();

  const query = useQuery({
    ...messageListQuery(client, conversationId ?? '', root),
    enabled: Boolean(conversationId),
  });

  // A conversation outside the member's list (a public channel being viewed) still needs its events.
  useEffect(() => {
    if (conversationId) eventStream.send({ type: 'subscribe', conversationId });
  }, [conversationId]);

  useEffect(() => {
    if (conversationId && !skip) void refreshLatestPage(client, conversationId, root);
  }, [client, conversationId, root, skip]);

  const [loadingOlder, setLoadingOlder] = useState(0);
  const loadOlder = useCallback(async () => {
    if (!conversationId) return;
    setLoadingOlder((n) => n + 1);
    try {
      await loadOlderPage(client, conversationId, root);
    } finally {
      setLoadingOlder((n) => n - 1);
    }
  }, [client, conversationId, root]);

  const refetch = query.refetch;
  const refreshLatest = useCallback(async () => {
    if (!conversationId) return;
    if (!client.getQueryData(messageListQuery(client, conversationId, root).queryKey)) {
      await refetch();
      return;
    }
    await refreshLatestPage(client, conversationId, root);
  }, [client, conversationId, root, refetch]);

  const counter = useRef(new JumpCounter());
  const jumpTo = useCallback(
    (request: JumpRequest | string) => {
      if (!conversationId) return Promise.reject(new Error('no conversation'));
      const asked = typeof request === 'string' ? { messageId: request } : request;
      return jumpToMessage(client, conversationId, asked, counter.current);
    },
    [client, conversationId],
  );

  const data = query.data;
  const messages = useMemo(() => flatten(data), [data]);
  return {
    messages,
    isLoading: query.isPending && Boolean(conversationId),
    error: query.error,
    hasOlder: hasOlder(data),
    hasLater: data?.hasLater === true,
    isLoadingOlder: loadingOlder > 0,
    loadOlder,
    refreshLatest,
    jumpTo,
  };
}
