// The server reads the frame itself needs. Screens that own these resources keep their own hooks; the
// frame only reads what its navigation, banner and checklist show.
import { useQuery } from '@tanstack/react-query';
import { adminAccessQuery } from '@/api/adminAccess';
import { api } from '@/api/request';
import { type Me } from '@/api/me';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import { tasksQuery } from '@/work/board/queries';
import { needsYouQuery } from '@/work/needs-you/queries';
import type { ConversationSummary } from '@/conversations/list';
import type { DirectoryEntry } from '@/realtime/uiStore';

export type { ConversationSummary } from '@/conversations/list';

export type { DirectoryAgent, DirectoryHuman, MemberDirectory } from '@/api/members';
import type { MemberDirectory } from '@/api/members';
export { useMembers } from '@/api/members';

/** Humans and agents of ["members"] as one list of directory entries, each with its kind. */
export function directoryEntries(members: MemberDirectory): DirectoryEntry[] {
  return [
    ...members.humans.map((h) => ({ ...h, kind: 'user' as const })),
    ...members.agents.map((a) => ({ ...a, kind: 'agent' as const })),
  ];
}

export { currentWorkspace, useMe } from '@/api/me';

/** The conversation list; using it keeps the page's conversation listener installed. */

export function useAgents(enabled = true) {
  return useQuery({
    queryKey: queryKeys.agents(),
    queryFn: ({ signal }) => api.get<{ agents: unknown[] }>('/agents', signal),
    staleTime: staleTimes.agents,
    enabled,
  });
}

export interface TaskStamp {
  id: string;
  updatedAt?: string;
}

/** The board's task list, read through its one query so that the badge and the board share a shape. */
export function useTasks(enabled = true) {
  return useQuery({ ...tasksQuery, enabled, select: (data): TaskStamp[] => data.tasks });
}

export function useNeedsYouTotal(enabled = true): number {
  const query = useQuery({ ...needsYouQuery, enabled });
  return countKeptNeedsYouItems(query.data?.items);
}

// The inbox keeps only the kinds it knows how to show; the badge counts what the inbox would show.
export const keptNeedsYouKinds: readonly string[] = [
  'approval',
  'task_review',
  'verification_failed',
  'stalled_goal',
  'budget',
];

export function countKeptNeedsYouItems(items: unknown[] | undefined): number {
  if (!items) return 0;
  return items.filter((item) => {
    const kind = (item as { kind?: unknown } | null)?.kind;
    return typeof kind === 'string' && keptNeedsYouKinds.includes(kind);
  }).length;
}

export function useAdminAccess(me: Me | null | undefined): boolean {
  return useQuery(adminAccessQuery(me)).data?.allowed === true;
}

export function firstChannel(list: ConversationSummary[] | undefined): ConversationSummary | undefined {
  return list?.find((c) => c.kind === 'channel');
}
