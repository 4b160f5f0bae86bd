import { QueryClient } from '@tanstack/react-query';
import { isMessageTimelineKey } from './queryKeys';

/** The page's one query cache. Focus refetching is off: the event stream keeps data current. */
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { refetchOnWindowFocus: false, retry: 3 },
  },
});

/** Used after a workspace switch, an invite acceptance or a resynchronisation of the event stream. */
export function invalidateAllButTimelines(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({ predicate: (query) => !isMessageTimelineKey(query.queryKey) });
}
