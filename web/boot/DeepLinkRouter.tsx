import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { meQuery } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { appStore } from './appStore';
import { DeepLinkRouter, type ConversationRef } from './deepLinkRouter';
import { installLinkHandler } from './linkQueue';

function listOf(value: unknown): ConversationRef[] | null {
  const list = (value as { conversations?: unknown } | null | undefined)?.conversations;
  return Array.isArray(list) ? (list as ConversationRef[]) : null;
}

/**
 * Mounted once inside the router and the query cache; consumes the deep links the shell delivers.
 * `onLoginProof` is the sign-in flows' login-proof channel.
 */
export function DeepLinkRouterMount({
  onLoginProof,
}: {
  onLoginProof: (proof: { userCode: string; proof: string }) => void;
}) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const me = useQuery(meQuery);
  const deps = useRef({ navigate, onLoginProof });
  useEffect(() => {
    deps.current = { navigate, onLoginProof };
  });
  const routerRef = useRef<DeepLinkRouter | null>(null);

  useEffect(() => {
    const router = new DeepLinkRouter({
      navigate: (path) => deps.current.navigate(path),
      onLoginProof: (proof) => deps.current.onLoginProof(proof),
      setNotice: (kind) => appStore.getState().setNotice(kind),
      cachedConversations: () => listOf(queryClient.getQueryData(queryKeys.conversations())),
      refetchConversations: async () =>
        listOf(
          await queryClient.fetchQuery({
            queryKey: queryKeys.conversations(),
            queryFn: () => api.get('/conversations'),
            staleTime: 0,
          }),
        ),
    });
    routerRef.current = router;
    installLinkHandler(router.handle);
    return () => {
      installLinkHandler(null);
      routerRef.current = null;
    };
  }, [queryClient]);

  // Only a definite answer decides: a failed read is unknown (links wait), never signed out.
  const identity = me.data === undefined ? undefined : me.data;
  const workspaceId = identity ? identity.workspaceId : undefined;
  const memberId = identity ? identity.memberId : undefined;
  useEffect(() => {
    if (identity === undefined) return;
    routerRef.current?.setIdentity(
      identity === null ? null : { workspaceId: workspaceId ?? null, memberId: memberId ?? '' },
    );
  }, [identity === undefined, identity === null, workspaceId, memberId]); // eslint-disable-line react-hooks/exhaustive-deps

  return null;
}
