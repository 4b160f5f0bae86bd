// Query options of the board: one queryFn per key, shared by the board, the dialog and the sidebar badge.
import { queryOptions } from '@tanstack/react-query';
import { CursorPager } from '@/api/pager';
import { NO_RETRY, queryKeys, staleTimes } from '@/api/queryKeys';
import { api } from '@/api/request';
import type { Artifact, BoardStage, TaskDetail, TaskList } from './types';

export const tasksQuery = queryOptions({
  queryKey: queryKeys.tasks(),
  queryFn: async ({ signal }): Promise<TaskList> => ({
    // The largest page the server gives: a big board arrives in a few round trips, not dozens.
    tasks: (await new CursorPager<TaskList['tasks'][number]>('/tasks?limit=500', 'tasks').collect(signal))
      .items,
  }),
  staleTime: staleTimes.tasks,
});

export const taskQuery = (id: string) =>
  queryOptions({
    queryKey: queryKeys.task(id),
    queryFn: ({ signal }) => api.get<TaskDetail>(`/tasks/${encodeURIComponent(id)}`, signal),
    staleTime: staleTimes.task,
    retry: NO_RETRY,
  });

export const artifactsQuery = (id: string) =>
  queryOptions({
    queryKey: queryKeys.taskArtifacts(id),
    queryFn: ({ signal }) =>
      api.get<{ artifacts: Artifact[] }>(`/tasks/${encodeURIComponent(id)}/artifacts`, signal),
    staleTime: staleTimes.taskArtifacts,
    retry: NO_RETRY,
  });

export const stagesQuery = queryOptions({
  queryKey: ['platform', 'stages'] as const,
  queryFn: ({ signal }) => api.get<{ stages: BoardStage[] }>('/board-stages', signal),
  staleTime: Infinity,
  retry: NO_RETRY,
});
