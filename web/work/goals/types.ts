export interface Goal {
  id: string;
  title: string;
  bodyMd?: string;
  kind: 'goal' | 'project' | string;
  status: string;
  parentGoalId?: string;
  taskCounts: { total: number; done: number };
}

export interface GoalList {
  goals: Goal[];
}
