import { queryOptions } from '@tanstack/react-query';
import { CursorPager } from '@/api/pager';
import { queryKeys, staleTimes } from '@/api/queryKeys';
import type { Goal, GoalList } from './types';

export const goalsQuery = queryOptions({
  queryKey: queryKeys.goals(),
  queryFn: async ({ signal }): Promise<GoalList> => ({
    goals: (await new CursorPager<Goal>('/goals', 'goals').collect(signal)).items,
  }),
  staleTime: staleTimes.goals,
});
