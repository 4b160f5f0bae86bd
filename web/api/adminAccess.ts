import { queryOptions } from '@tanstack/react-query';
import { type Me } from './me';
import { queryKeys, staleTimes } from './queryKeys';
import { api, isApiError } from './request';

/**
 * Whether this person may open the operator console. A server without the console answers 404, which
 * means no; spectators are never asked.
 */
export function adminAccessQuery(me: Me | null | undefined) {
  return queryOptions({
    queryKey: queryKeys.adminAccess(me?.user.id ?? ''),
    queryFn: async ({ signal }) => {
      try {
        return await api.get<{ allowed?: boolean }>('/admin/access', signal);
      } catch (error) {
        if (isApiError(error) && error.status === 404) return { allowed: false };
        throw error;
      }
    },
    staleTime: staleTimes.adminAccess,
    retry: false,
    enabled: Boolean(me) && !me?.spectator,
  });
}
