// Keeps the screens in step with the team: profile changes arrive live, and leaving the current team (a
// removal, a switch elsewhere) brings the page back to the start with its side panels closed.
import { useEffect, useRef } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { useMe } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { eventStream } from '@/realtime';
import { uiStore } from '@/realtime/uiStore';

export function useTeamEffects(): void {
  const client = useQueryClient();
  const navigate = useNavigate();
  const me = useMe();
  const userId = me?.user.id ?? null;
  const workspaceId = me?.workspaceId ?? null;

  useEffect(
    () =>
      eventStream.on((event) => {
        if (event.type !== 'member.updated') return;
        void client.invalidateQueries({ queryKey: queryKeys.members() });
        if (event.userId === userId) void client.invalidateQueries({ queryKey: queryKeys.me() });
      }),
    [client, userId],
  );

  const shown = useRef(workspaceId);
  useEffect(() => {
    if (shown.current === workspaceId) return;
    const left = shown.current !== null;
    shown.current = workspaceId;
    if (!left) return;
    uiStore.getState().openDetails(null);
    uiStore.getState().openThread(null);
    navigate('/', { replace: true });
  }, [workspaceId, navigate]);
}

export function TeamEffects() {
  useTeamEffects();
  return null;
}
