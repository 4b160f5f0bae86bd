import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { queryKeys } from '@/api/queryKeys';
import { applyTaskEvent } from './listener';
import { LatestSender } from './latestSender';
import type { Task, TaskDetail, TaskList } from './types';

const task = (id: string, title = id) => ({ id, title, status: 'backlog' }) as Task;

describe('task events', () => {
  it('edit a loaded list idempotently, and only invalidate when none is loaded', () => {
    const client = new QueryClient();
    applyTaskEvent(client, { type: 'task.new', task: task('task_a') });
    // No one-card list passes for the board.
    expect(client.getQueryData(queryKeys.tasks())).toBeUndefined();

    client.setQueryData<TaskList>(queryKeys.tasks(), { tasks: [task('task_a')] });
    const events = [
      { type: 'task.new', task: task('task_b') },
      { type: 'task.new', task: task('task_b') },
      { type: 'task.updated', task: task('task_a', 'renamed') },
      { type: 'task.deleted', taskId: 'task_b' },
      { type: 'task.deleted', taskId: 'task_b' },
    ];
    for (const e of events) applyTaskEvent(client, e);
    expect(client.getQueryData<TaskList>(queryKeys.tasks())?.tasks.map((t) => t.title)).toEqual(['renamed']);
  });

  it('append and remove comments of the open card once', () => {
    const client = new QueryClient();
    const detail = {
      task: task('task_a'),
      subtasks: [],
      comments: [],
      activity: [],
      links: [],
    } as TaskDetail;
    client.setQueryData(queryKeys.task('task_a'), detail);
    const comment = { id: 'tc_1', memberId: 'm', bodyMd: 'hi', ts: '' };
    applyTaskEvent(client, { type: 'task.comment.new', taskId: 'task_a', comment });
    applyTaskEvent(client, { type: 'task.comment.new', taskId: 'task_a', comment });
    expect(client.getQueryData<TaskDetail>(queryKeys.task('task_a'))?.comments).toHaveLength(1);
    applyTaskEvent(client, { type: 'task.comment.deleted', taskId: 'task_a', commentId: 'tc_1' });
    expect(client.getQueryData<TaskDetail>(queryKeys.task('task_a'))?.comments).toEqual([]);
  });
});

describe('LatestSender', () => {
  it('keeps one request in flight per card and sends the latest value when it settles', async () => {
    const settle: (() => void)[] = [];
    const send = vi.fn(
      (_key: string, _value: number) => new Promise<void>((resolve) => settle.push(resolve)),
    );
    const sender = new LatestSender(send);
    sender.set('task_a', 10);
    sender.set('task_a', 20);
    sender.set('task_a', 30);
    sender.set('task_b', 5);
    expect(send.mock.calls).toEqual([
      ['task_a', 10],
      ['task_b', 5],
    ]);
    settle.shift()!();
    await vi.waitFor(() => expect(send).toHaveBeenCalledTimes(3));
    expect(send.mock.calls[2]).toEqual(['task_a', 30]);
  });
});
