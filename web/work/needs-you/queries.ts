import { queryOptions } from '@tanstack/react-query';
import { pollIntervals, queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';

export interface NeedsYouItem {
  id: string;
  kind: string;
  priority: 'critical' | 'high' | 'normal' | string;
  title: string;
  detail: string;
  createdAt: string;
  link: string;
  actions: string[];
  targetId?: string;
}

/** The one read of the inbox: the sidebar's count and the page share it (and its polling). */
export const needsYouQuery = queryOptions({
  queryKey: queryKeys.needsYou(),
  queryFn: ({ signal }) => api.get<{ items?: NeedsYouItem[] }>('/needs-you', signal),
  refetchInterval: pollIntervals.needsYou,
});
