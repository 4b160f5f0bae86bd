import { queryOptions } from '@tanstack/react-query';
import { NO_RETRY, queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import type { OrgNode } from './rules';

export const orgQuery = queryOptions({
  queryKey: queryKeys.org(),
  queryFn: ({ signal }) => api.get<{ nodes: OrgNode[] }>('/org', signal),
  retry: NO_RETRY,
});

export const assignManager = (memberId: string, reportsTo: string | null) =>
  api.post('/org/assign', { memberId, reportsTo });
