// The team's directory (GET /members): its people and agents, shared by the frame, the members page and
// the profile panel.
import { useQuery } from '@tanstack/react-query';
import { queryKeys, staleTimes } from './queryKeys';
import type { Answer, Schema } from './contract';
import { api } from './request';

export type DirectoryHuman = Schema<'Human'>;
export type DirectoryAgent = Schema<'Agent'>;
export type MemberDirectory = Answer<'/api/members', 'get'>;

export function useMembers(enabled = true) {
  return useQuery({
    queryKey: queryKeys.members(),
    queryFn: ({ signal }) => api.get<MemberDirectory>('/members', signal),
    staleTime: staleTimes.members,
    enabled,
  });
}
