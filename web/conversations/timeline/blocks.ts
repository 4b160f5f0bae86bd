// The user's block list. A workspace without moderation answers 404: then nothing is collapsed and no
// message can be reported.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { api } from '@/api/request';
import { blocksRetry, queryKeys, staleTimes } from '@/api/queryKeys';

export interface BlockList {
  available: boolean;
  blocked: ReadonlySet<string>;
}

const UNAVAILABLE: BlockList = { available: false, blocked: new Set() };

function blockedIds(body: unknown): Set<string> {
  const list = (body as { blocks?: unknown } | null)?.blocks;
  const ids = new Set<string>();
  if (Array.isArray(list)) {
    for (const item of list) {
      const id = typeof item === 'string' ? item : (item as { memberId?: unknown } | null)?.memberId;
      if (typeof id === 'string') ids.add(id);
    }
  }
  return ids;
}

export function useBlockList(workspaceId: string | null | undefined): BlockList {
  const query = useQuery({
    queryKey: queryKeys.blocks(workspaceId ?? ''),
    queryFn: ({ signal }) => api.get('/blocks', signal),
    select: blockedIds,
    staleTime: staleTimes.blocks,
    retry: blocksRetry,
    enabled: Boolean(workspaceId),
  });
  return useMemo(
    () => (query.isSuccess ? { available: true, blocked: query.data } : UNAVAILABLE),
    [query.isSuccess, query.data],
  );
}
