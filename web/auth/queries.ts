import { queryOptions } from '@tanstack/react-query';
import { api } from '@/api/request';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import type { AuthConfig } from './modes';

export const authConfigQuery = queryOptions({
  queryKey: queryKeys.authConfig(),
  queryFn: ({ signal }) => api.get<AuthConfig>('/auth/config', signal),
  staleTime: staleTimes.authConfig,
  retry: false,
});

export const registrationOpenQuery = queryOptions({
  queryKey: queryKeys.registrationOpen(),
  queryFn: ({ signal }) => api.get<{ open?: boolean }>('/auth/registration-open', signal),
  staleTime: staleTimes.registrationOpen,
  retry: false,
});

export interface InvitePreview {
  kind: string;
  workspace?: { id: string; name: string; handle: string } | null;
  emailHint?: string | null;
  viewer?: { email: string; alreadyMember: boolean; emailMatches: boolean } | null;
}

export const inviteQuery = (token: string) =>
  queryOptions({
    queryKey: queryKeys.invite(token),
    queryFn: ({ signal }) => api.get<InvitePreview>(`/invite/${encodeURIComponent(token)}`, signal),
    retry: false,
  });
