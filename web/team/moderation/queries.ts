// The moderation requests and their cache: the caller's block list (changed optimistically, one change at
// a time) and the admins' report lists.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { api, isApiError } from '@/api/request';
import { blocksRetry, NO_RETRY, queryKeys, staleTimes } from '@/api/queryKeys';
import type { ReportRecord } from './model';

export interface BlockEntry {
  memberId: string;
  createdAt: string;
}
interface BlocksAnswer {
  blocks: BlockEntry[];
}

export function useBlocks(workspaceId: string | null | undefined) {
  return useQuery({
    queryKey: queryKeys.blocks(workspaceId ?? ''),
    queryFn: ({ signal }) => api.get<BlocksAnswer>('/blocks', signal),
    staleTime: staleTimes.blocks,
    retry: blocksRetry,
    enabled: Boolean(workspaceId),
  });
}

/**
 * Moderation is there unless the server said it has none (404). While the list loads nothing shows, so
 * controls do not flash; another failure leaves them shown once its retries are spent.
 */
export function moderationAvailable(query: ReturnType<typeof useBlocks>): boolean {
  if (query.isSuccess) return true;
  return query.isError && !(isApiError(query.error) && query.error.status === 404);
}

/** The block list with `change` applied: a new block goes first (unless already there), an unblock leaves. */
export function withBlockChange(
  list: readonly BlockEntry[],
  memberId: string,
  block: boolean,
  now: string,
): BlockEntry[] {
  if (!block) return list.filter((b) => b.memberId !== memberId);
  if (list.some((b) => b.memberId === memberId)) return [...list];
  return [{ memberId, createdAt: now }, ...list];
}

export function useBlockChange(workspaceId: string) {
  const client = useQueryClient();
  const key = queryKeys.blocks(workspaceId);
  return useMutation({
    mutationFn: ({ memberId, block }: { memberId: string; block: boolean }) =>
      block ? api.post('/blocks', { memberId }) : api.del(`/blocks/${encodeURIComponent(memberId)}`),
    onMutate: async ({ memberId, block }) => {
      await client.cancelQueries({ queryKey: key });
      const previous = client.getQueryData<BlocksAnswer>(key);
      client.setQueryData<BlocksAnswer>(key, {
        blocks: withBlockChange(previous?.blocks ?? [], memberId, block, new Date().toISOString()),
      });
      return { previous };
    },
    onError: (_error, _vars, context) => {
      if (context?.previous) client.setQueryData(key, context.previous);
    },
    onSettled: () => client.invalidateQueries({ queryKey: key }),
  });
}

export type ReportTarget = { kind: 'message' | 'member'; id: string; label: string };

export function sendReport(target: ReportTarget, reason: string, note: string) {
  const path =
    target.kind === 'message'
      ? `/messages/${encodeURIComponent(target.id)}/report`
      : `/members/${encodeURIComponent(target.id)}/report`;
  return api.post(path, { reason, note: note.trim() });
}

export type ReportStatus = 'open' | 'closed';

export function useReports(status: ReportStatus) {
  return useQuery({
    queryKey: queryKeys.reports(status),
    queryFn: ({ signal }) =>
      api.get<{ reports: ReportRecord[] }>(`/reports?status=${status}&limit=50`, signal),
    retry: NO_RETRY,
  });
}

export function useResolveReport() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ id, action }: { id: string; action: 'remove_message' | 'handled' | 'dismiss' }) =>
      api.post(`/reports/${encodeURIComponent(id)}/resolve`, { action }),
    // Either list may have changed (a removal also closes the message's other reports).
    onSettled: () => client.invalidateQueries({ queryKey: ['reports'] }),
  });
}
