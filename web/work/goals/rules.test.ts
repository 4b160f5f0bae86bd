import { describe, expect, it } from 'vitest';
import type { Task } from '../board/types';
import { goalCards, goalPercent, goalStatusLabel, parentChoices, planRequest, PLAN_LIMIT } from './rules';
import type { Goal } from './types';

const goal = (over: Partial<Goal>): Goal => ({
  id: 'goal_x',
  title: 'x',
  kind: 'goal',
  status: 'in_progress',
  taskCounts: { total: 0, done: 0 },
  ...over,
});

describe('goals', () => {
  it.each([
    [{ total: 8, done: 3 }, 38],
    [{ total: 3, done: 3 }, 100],
    [{ total: 0, done: 0 }, null],
  ])('progress %j → %s', (taskCounts, expected) => {
    expect(goalPercent({ taskCounts })).toBe(expected);
  });

  it('labels known statuses and shows others raw', () => {
    expect(['planning', 'parked', 'someday'].map(goalStatusLabel)).toEqual([
      'Planning…',
      'Parked',
      'someday',
    ]);
  });

  it('offers projects then goals as parents, never archived ones', () => {
    const list = [
      goal({ id: 'g1', title: 'A goal' }),
      goal({ id: 'p1', title: 'A project', kind: 'project' }),
      goal({ id: 'g2', title: 'Old', status: 'archived' }),
    ];
    expect(parentChoices(list).map((c) => c.id)).toEqual(['p1', 'g1']);
  });

  it('lists a goal\u2019s cards by status word, subtasks included', () => {
    const tasks = ['review', 'backlog', 'in_progress', 'done', 'blocked'].map(
      (status, i) => ({ id: `t${i}`, status, goalId: 'goal_x', parentId: i === 0 ? 'p' : null }) as Task,
    );
    expect(
      goalCards([...tasks, { id: 'other', status: 'a', goalId: 'goal_y' } as Task], 'goal_x').map(
        (t) => t.status,
      ),
    ).toEqual(['backlog', 'blocked', 'done', 'in_progress', 'review']);
  });

  it('cuts the plan request to its limit in characters', () => {
    const text = planRequest({ title: 'Ship', bodyMd: '界'.repeat(5000) }, 'en');
    expect([...text]).toHaveLength(PLAN_LIMIT);
    expect(text.startsWith('Suggest three small tasks and completion checks for this goal.')).toBe(true);
    expect(planRequest({ title: 'Ship' }, 'en')).toContain('\nGoal: Ship\n');
  });
});
