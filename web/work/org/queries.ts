import { useState } from 'react';
import { queryOptions, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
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

/** One reporting-line change at a time: the chart is read again after it and `onDone` runs; a refusal is kept. */
export function useManagerChange(onDone: () => void) {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  async function change(memberId: string, reportsTo: string | null) {
    if (busy) return;
    setBusy(true);
    setError('');
    try {
      await assignManager(memberId, reportsTo);
      await client.invalidateQueries({ queryKey: queryKeys.org() });
      onDone();
    } catch (e) {
      setError(friendlyError(e));
    } finally {
      setBusy(false);
    }
  }
  return { busy, error, change };
}
