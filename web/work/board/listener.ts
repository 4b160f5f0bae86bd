// Keeps the board, the open card and the goals current from the event stream. An event edits loaded
// data only: with no list loaded yet it invalidates, so a one-card list never passes for the board.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';
import type { Task, TaskComment, TaskDetail, TaskList } from './types';

function isTask(value: unknown): value is Task {
  const t = value as Task | null;
  return Boolean(t && typeof t.id === 'string' && typeof t.status === 'string');
}

export function applyTaskEvent(client: QueryClient, event: StreamEvent): void {
  if (!event.type.startsWith('task.')) return;
  const list = client.getQueryData<TaskList>(queryKeys.tasks());
  const task = isTask(event.task) ? event.task : null;
  const taskId = typeof event.taskId === 'string' ? event.taskId : task?.id;

  if (event.type === 'task.new' || event.type === 'task.updated' || event.type === 'task.deleted') {
    if (!list) {
      void client.invalidateQueries({ queryKey: queryKeys.tasks(), exact: true });
    } else if (event.type === 'task.new' && task) {
      if (!list.tasks.some((t) => t.id === task.id))
        client.setQueryData<TaskList>(queryKeys.tasks(), { tasks: [...list.tasks, task] });
    } else if (event.type === 'task.updated' && task) {
      const present = list.tasks.some((t) => t.id === task.id);
      client.setQueryData<TaskList>(queryKeys.tasks(), {
        tasks: present ? list.tasks.map((t) => (t.id === task.id ? task : t)) : [...list.tasks, task],
      });
    } else if (event.type === 'task.deleted' && taskId) {
      client.setQueryData<TaskList>(queryKeys.tasks(), { tasks: list.tasks.filter((t) => t.id !== taskId) });
    }
  }

  if (taskId) {
    const key = queryKeys.task(taskId);
    const detail = client.getQueryData<TaskDetail>(key);
    if (event.type === 'task.comment.new' && detail && event.comment) {
      const comment = event.comment as TaskComment;
      if (!detail.comments.some((c) => c.id === comment.id))
        client.setQueryData<TaskDetail>(key, { ...detail, comments: [...detail.comments, comment] });
    } else if (event.type === 'task.comment.deleted' && detail) {
      client.setQueryData<TaskDetail>(key, {
        ...detail,
        comments: detail.comments.filter((c) => c.id !== event.commentId),
      });
    } else if (['task.updated', 'task.assigned', 'task.unassigned'].includes(event.type)) {
      void client.invalidateQueries({ queryKey: key });
      void client.invalidateQueries({ queryKey: queryKeys.taskArtifacts(taskId) });
    }
  }
  void client.invalidateQueries({ queryKey: queryKeys.goals() });
  void client.invalidateQueries({ queryKey: ['analytics'] });
}
