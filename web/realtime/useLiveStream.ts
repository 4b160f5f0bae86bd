// The page's wiring of the event stream: one connection per signed-in identity, presence and typing
// into UiStore, and the stream's bus signals turned into cache work.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { meQuery } from '@/api/me';
import { invalidateAllButTimelines } from '@/api/queryClient';
import { queryKeys } from '@/api/queryKeys';
import { eventStream } from './eventStream';
import { uiStoreListener } from './uiStore';

/**
 * Mounted once at the application root. A changed identity or workspace disconnects and connects again,
 * so a new account never sees the previous one's stream. The message timelines are not refetched here:
 * the conversation listener refreshes the shown lists and the conversation list on every hello.
 */
export function useLiveStream(): void {
  const queryClient = useQueryClient();
  const me = useQuery(meQuery).data ?? null;
  const identity = me ? `${me.user.id}|${me.memberId}|${me.workspaceId ?? ''}` : null;

  useEffect(() => eventStream.on(uiStoreListener), []);

  useEffect(
    () =>
      eventStream.on((event) => {
        if (event.type === 'bus.resynced') {
          void invalidateAllButTimelines(queryClient);
        } else if (event.type === 'bus.unauthorized') {
          void queryClient.invalidateQueries({ queryKey: queryKeys.me() });
        }
      }),
    [queryClient],
  );

  useEffect(() => {
    if (identity === null) return;
    eventStream.connect();
    return () => eventStream.disconnect();
  }, [identity]);
}
