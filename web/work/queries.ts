// Query options of the bot screens: one queryFn per key, shared by every screen that reads it.
import { queryOptions, type QueryClient } from '@tanstack/react-query';
import { currentWorkspace, type Me } from '@/api/me';
import { NO_RETRY, pollIntervals, queryKeys, staleTimes } from '@/api/queryKeys';
import { api } from '@/api/request';
import type { BotWorkspace, WorkspaceOptions } from './workspaces/rules';

export interface LinkedBot {
  agentId: string;
  memberId: string;
  name: string;
  handle: string;
  listen: string;
  budgetUsdMonth: number | null;
  spentUsdMonth: number;
  runState: string;
  stale: boolean;
  ownerIsMe: boolean;
  canDm?: boolean;
}

export interface BotSource {
  botWorkspaceId: string;
  name: string;
  runState: string;
  bots: { botId: string; name: string; linkedInTeam: boolean }[];
}

/** The session facts that gate every bot control. */
export function botAccess(me: Me | null | undefined) {
  const role = currentWorkspace(me)?.role;
  const spectator = Boolean(me?.spectator);
  return {
    userId: me?.user.id ?? '',
    workspaceId: me?.workspaceId ?? '',
    roleKnown: role !== undefined || spectator,
    canWrite: Boolean(role) && role !== 'guest' && !spectator,
    admin: role === 'admin' && !spectator,
    spectator,
  };
}

// A spectator has no user id; its list still loads, under a fixed slot of the key.
export const linkedBotsQuery = (userId: string, workspaceId: string) =>
  queryOptions({
    queryKey: queryKeys.linkedBots(userId || 'spectator', workspaceId),
    queryFn: ({ signal }) => api.get<{ items: LinkedBot[] }>('/tarnwick-bots', signal),
    staleTime: staleTimes.linkedBots,
    refetchInterval: pollIntervals.linkedBots,
    retry: NO_RETRY,
  });

export const botSourcesQuery = (userId: string, workspaceId: string) =>
  queryOptions({
    queryKey: queryKeys.botSources(userId, workspaceId),
    queryFn: ({ signal }) => api.get<{ items: BotSource[] }>('/me/tarnwick/bot-sources', signal),
    staleTime: staleTimes.botSources,
    refetchOnWindowFocus: true,
    retry: NO_RETRY,
  });

export const botWorkspacesQuery = (userId: string, workspaceId: string) =>
  queryOptions({
    queryKey: queryKeys.botWorkspaces(userId, workspaceId),
    queryFn: ({ signal }) => api.get<BotWorkspace[]>('/me/tarnwick/workspaces', signal),
    staleTime: staleTimes.botWorkspaces,
    refetchInterval: pollIntervals.botWorkspaces,
    retry: NO_RETRY,
  });

export const workspaceOptionsQuery = (userId: string, workspaceId: string) =>
  queryOptions({
    queryKey: queryKeys.workspaceOptions(userId, workspaceId),
    queryFn: ({ signal }) => api.get<WorkspaceOptions>('/me/tarnwick/workspace-options', signal),
    staleTime: staleTimes.workspaceOptions,
    retry: NO_RETRY,
  });

export const balanceQuery = (userId: string, workspaceId: string) =>
  queryOptions({
    queryKey: queryKeys.balance(userId, workspaceId),
    queryFn: ({ signal }) => api.get<{ balanceMicroUsd: number | null }>('/me/tarnwick/balance', signal),
    staleTime: staleTimes.balance,
    refetchInterval: pollIntervals.balance,
    retry: NO_RETRY,
  });

/** Everything a link or an unlink changes: the bot appears in (or leaves) the directory, lists and chats. */
export async function invalidateAfterLink(client: QueryClient) {
  for (const key of ['linked-bots', 'bot-sources', 'members', 'agents', 'conversations', 'org'])
    await client.invalidateQueries({ queryKey: [key] });
}

/** After a bot workspace change; a new bot also shows in the picker, anything else on the Bots page. */
export async function invalidateAfterWorkspaceChange(
  client: QueryClient,
  kind: 'create' | 'addBot' | 'other',
) {
  await client.invalidateQueries({ queryKey: ['workspaces'] });
  if (kind !== 'create') await client.invalidateQueries({ queryKey: ['bot-sources'] });
  if (kind === 'other') await client.invalidateQueries({ queryKey: ['linked-bots'] });
}
