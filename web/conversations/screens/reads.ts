// Read state of the conversation on screen. The list's last-read time is taken once per open, before
// the first read request, so read-on-view cannot erase the "new messages" marker before it is drawn.
import { useEffect, useRef, useState } from 'react';
import { postInboxConversationRead } from '@/conversations/inbox';
import { useReadOnView } from '@/conversations/list';

/** The list entry's `lastReadAt` as it was when this conversation was opened (undefined until known). */
export function useOpenedLastRead(
  conversationId: string | null,
  listLoaded: boolean,
  lastReadAt: string | null | undefined,
): string | null | undefined {
  const [taken, setTaken] = useState<{ id: string; at: string | null } | null>(null);
  const current = conversationId && taken?.id === conversationId ? taken : null;
  if (conversationId && !current && listLoaded) {
    // Taken during the render that first sees the list, before any read request can go out.
    const at = { id: conversationId, at: lastReadAt ?? null };
    setTaken(at);
    return at.at;
  }
  return current ? current.at : undefined;
}

/**
 * Read-on-view once the open's last-read time is held, and the conversation's inbox items read once per
 * open. Failures are silent: the next view tries again.
 */
export function useConversationReads(
  conversationId: string | null,
  newestId: string | null,
  openedLastRead: string | null | undefined,
): void {
  useReadOnView(openedLastRead === undefined ? null : conversationId, newestId);
  const inboxDone = useRef<string | null>(null);
  useEffect(() => {
    if (!conversationId || inboxDone.current === conversationId) return;
    inboxDone.current = conversationId;
    void postInboxConversationRead(conversationId);
  }, [conversationId]);
}
