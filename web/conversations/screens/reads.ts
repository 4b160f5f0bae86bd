// Read state of the conversation on screen. The list's last-read time is taken once per open, before
// the first read request, so read-on-view cannot erase the "new messages" marker before it is drawn.
import { useEffect, useRef, useState } from 'react';
import { api } from '@/api/request';

/** The list entry's `lastReadAt` as it was when this conversation was opened (undefined until known). */
export function useOpenedLastRead(
  conversationId: string,
  listLoaded: boolean,
  lastReadAt: string | null | undefined,
): string | null | undefined {
  const [taken, setTaken] = useState<{ id: string; at: string | null } | null>(null);
  const current = taken?.id === conversationId ? taken : null;
  if (!current && listLoaded) {
    // Taken during the render that first sees the list, before any read request can go out.
    const at = { id: conversationId, at: lastReadAt ?? null };
    setTaken(at);
    return at.at;
  }
  return current ? current.at : undefined;
}

function visible(): boolean {
  return typeof document === 'undefined' || document.visibilityState === 'visible';
}

/**
 * Marks the conversation read while it is on screen (again whenever more messages are loaded) and its
 * inbox items read once per open. Failures are silent: the next view tries again.
 */
export function useConversationReads(
  conversationId: string | null,
  loadedCount: number,
  ready: boolean,
): void {
  const inboxDone = useRef<string | null>(null);
  useEffect(() => {
    if (!conversationId || inboxDone.current === conversationId) return;
    inboxDone.current = conversationId;
    void api.post('/notifications/read-by-conversation', { conversationId }).catch(() => {});
  }, [conversationId]);

  useEffect(() => {
    if (!conversationId || !ready) return;
    const read = () => {
      if (visible())
        void api.post(`/conversations/${encodeURIComponent(conversationId)}/read`).catch(() => {});
    };
    read();
    document.addEventListener('visibilitychange', read);
    return () => document.removeEventListener('visibilitychange', read);
  }, [conversationId, loadedCount, ready]);
}
