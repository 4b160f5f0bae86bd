// The team's directory (GET /members): its people and agents, shared by the frame, the members page and
// the profile panel.
import { useQuery } from '@tanstack/react-query';
import { queryKeys, staleTimes } from './queryKeys';
import { api } from './request';

export interface DirectoryHuman {
  id: string;
  memberId: string;
  name: string;
  handle: string;
  avatarUrl?: string | null;
  avatarColor?: string | null;
  statusEmoji?: string | null;
  statusText?: string | null;
  [field: string]: unknown;
}

export interface DirectoryAgent {
  id: string;
  memberId: string;
  name: string;
  handle: string;
  avatarColor?: string | null;
  status?: string | null;
  [field: string]: unknown;
}

export interface MemberDirectory {
  humans: DirectoryHuman[];
  agents: DirectoryAgent[];
}

export function useMembers(enabled = true) {
  return useQuery({
    queryKey: queryKeys.members(),
    queryFn: ({ signal }) => api.get<MemberDirectory>('/members', signal),
    staleTime: staleTimes.members,
    enabled,
  });
}
