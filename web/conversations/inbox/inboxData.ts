// The inbox query, its live events and the read mutations; the panel only calls these.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';
import { insertNotification, markRead, type Notification, type NotificationPage } from './rules';

const KEY = queryKeys.notifications();

export function useInbox(enabled = true) {
  return useQuery({
    queryKey: KEY,
    queryFn: ({ signal }) => api.get<NotificationPage>('/notifications?limit=30', signal),
    enabled,
  });
}

export function handleInboxEvent(client: QueryClient, event: StreamEvent, now = new Date()): void {
  if (event.type === 'hello') {
    // The stream (re)attached: a notification filed after the inbox was fetched but before the stream
    // listened reached nobody, and the bell would stay short of it until a reload.
    void client.invalidateQueries({ queryKey: KEY });
  } else if (event.type === 'notification.new') {
    const n = event.notification as Notification | undefined;
    if (!n || typeof n.id !== 'string') return;
    if (client.getQueryData(KEY)) {
      client.setQueryData<NotificationPage>(KEY, (page) => insertNotification(page, n));
      // A fetch already on its way may have been answered before this notification was filed; landing
      // after it, it would wipe it out. Asked again, the answer holds it.
      if (client.isFetching({ queryKey: KEY }) > 0) void client.invalidateQueries({ queryKey: KEY });
    } else {
      // No loaded list to add to: a one-item list would pretend to be the whole inbox.
      void client.invalidateQueries({ queryKey: KEY });
    }
  } else if (event.type === 'notification.read') {
    const id = typeof event.notificationId === 'string' ? event.notificationId : null;
    client.setQueryData<NotificationPage>(KEY, (page) => markRead(page, id ? [id] : null, now.toISOString()));
  }
}

async function optimistic(client: QueryClient, ids: readonly string[] | null) {
  await client.cancelQueries({ queryKey: KEY });
  client.setQueryData<NotificationPage>(KEY, (page) => markRead(page, ids, new Date().toISOString()));
}

/** Failures are ignored: the refetch afterwards restores what the server holds. */
export async function markIdsRead(client: QueryClient, ids: readonly string[]) {
  await optimistic(client, ids);
  await Promise.all(
    ids.map((id) => api.post(`/notifications/${encodeURIComponent(id)}/read`).catch(() => undefined)),
  );
  await client.invalidateQueries({ queryKey: KEY });
}

/** The server side of reading a conversation's inbox items; a failure is silent, the next open tries again. */
export function postInboxConversationRead(conversationId: string): Promise<unknown> {
  return api.post('/notifications/read-by-conversation', { conversationId }).catch(() => undefined);
}

export async function markInboxConversationRead(
  client: QueryClient,
  conversationId: string,
  ids: readonly string[],
) {
  await optimistic(client, ids);
  await postInboxConversationRead(conversationId);
  await client.invalidateQueries({ queryKey: KEY });
}

export async function markAllRead(client: QueryClient) {
  await optimistic(client, null);
  await api.post('/notifications/read-all').catch(() => undefined);
  await Promise.all([
    client.invalidateQueries({ queryKey: KEY }),
    client.invalidateQueries({ queryKey: queryKeys.conversations() }),
  ]);
}
