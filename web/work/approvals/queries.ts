import { queryOptions, type QueryClient } from '@tanstack/react-query';
import { NO_RETRY, queryKeys, staleTimes } from '@/api/queryKeys';
import { api } from '@/api/request';
import { decisionBody, type Approval, type Decision } from './rules';

export const approvalsQuery = queryOptions({
  queryKey: queryKeys.approvals(),
  queryFn: ({ signal }) => api.get<{ approvals: Approval[] }>('/approvals', signal),
  staleTime: staleTimes.approvals,
  retry: NO_RETRY,
});

export function decideApproval(id: string, decision: Decision, note: string) {
  return api.post<{ approval: Approval }>(
    `/approvals/${encodeURIComponent(id)}`,
    decisionBody(decision, note),
  );
}

/** Both lists change with a decision; `first` is the one the deciding screen shows. */
export async function refreshAfterDecision(client: QueryClient, first: 'approvals' | 'needs-you') {
  const keys = [queryKeys.approvals(), queryKeys.needsYou()];
  if (first === 'needs-you') keys.reverse();
  for (const queryKey of keys) await client.invalidateQueries({ queryKey });
}
