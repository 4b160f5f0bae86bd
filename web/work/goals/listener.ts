// Goal events edit the loaded list only; with none loaded they invalidate.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';
import type { Goal, GoalList } from './types';

export function applyGoalEvent(client: QueryClient, event: StreamEvent): void {
  if (!event.type.startsWith('goal.')) return;
  const key = queryKeys.goals();
  const list = client.getQueryData<GoalList>(key);
  const goal = event.goal as Goal | undefined;
  if (!list || (event.type === 'goal.updated' && !goal)) {
    void client.invalidateQueries({ queryKey: key });
    return;
  }
  if (event.type === 'goal.new' && goal && !list.goals.some((g) => g.id === goal.id)) {
    client.setQueryData<GoalList>(key, { goals: [goal, ...list.goals] });
  } else if (event.type === 'goal.updated' && goal) {
    client.setQueryData<GoalList>(key, { goals: list.goals.map((g) => (g.id === goal.id ? goal : g)) });
  } else if (event.type === 'goal.deleted') {
    client.setQueryData<GoalList>(key, { goals: list.goals.filter((g) => g.id !== event.goalId) });
  }
}
