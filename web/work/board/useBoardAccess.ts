import { useQuery } from '@tanstack/react-query';
import { currentWorkspace, meQuery } from '@/api/me';

/** Who is looking at the board: spectators see it read-only; guests see the controls and the server refuses. */
export function useBoardAccess() {
  const me = useQuery(meQuery).data;
  const spectator = Boolean(me?.spectator);
  return {
    memberId: me?.memberId ?? '',
    workspaceId: me?.workspaceId ?? '',
    spectator,
    admin: currentWorkspace(me)?.role === 'admin' && !spectator,
    canEdit: Boolean(me) && !spectator,
  };
}
