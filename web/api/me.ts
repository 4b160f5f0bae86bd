import { queryOptions, useQuery } from '@tanstack/react-query';
import { queryKeys, staleTimes } from './queryKeys';
import type { Schema } from './contract';
import { api, isApiError } from './request';

export type MeUser = Schema<'User'>;
export type MeWorkspace = Schema<'WorkspaceEntry'>;
/** The signed-in identity; `null` in the cache means signed out. */
export type Me = Schema<'Me'>;

/** A 401 is the normal signed-out answer, not a failure. */
export async function fetchMe(signal?: AbortSignal): Promise<Me | null> {
  try {
    return await api.get<Me>('/me', signal);
  } catch (err) {
    if (isApiError(err) && err.status === 401) return null;
    throw err;
  }
}

export const meQuery = queryOptions({
  queryKey: queryKeys.me(),
  queryFn: ({ signal }) => fetchMe(signal),
  staleTime: staleTimes.me,
  retry: false,
});

/** The cached identity: `undefined` while unknown (loading or unreachable), `null` when signed out. */
export function useMe(): Me | null | undefined {
  return useQuery(meQuery).data;
}

export function currentWorkspace(me: Me | null | undefined): MeWorkspace | undefined {
  return me?.workspaces.find((w) => w.id === me.workspaceId);
}
