// The agent page's data: one agent with its channels and recent runs.
import { queryOptions } from '@tanstack/react-query';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import { api } from '@/api/request';
import type { AgentConfig, AgentRun } from './policy';

export interface AgentDetail {
  agent: {
    id: string;
    memberId: string;
    name: string;
    handle: string;
    status: string;
    avatarColor: string;
    brief: string;
    configJson?: AgentConfig;
  };
  channels: { id: string; name: string }[];
  recentRuns: AgentRun[];
}

export const agentQuery = (id: string) =>
  queryOptions({
    queryKey: queryKeys.agent(id),
    queryFn: ({ signal }) => api.get<AgentDetail>(`/agents/${encodeURIComponent(id)}`, signal),
    staleTime: staleTimes.agent,
  });
