export interface AgentAnalytics {
  id: string;
  memberId: string;
  name: string;
  handle: string;
  avatarColor: string;
  tasksCompleted: number;
  tasksOpen: Record<string, number>;
  runs: { total: number; failed: number; byTrigger: Record<string, number> };
  messages: number;
  taskComments: number;
  approvalsPending: number;
  lastActiveAt: string | null;
  // Absent for spectators.
  costUsdRange?: number;
  costUsdMonth?: number;
  budgetUsdMonth?: number | null;
  pauseReason?: 'budget' | null;
}

export interface DayEntry {
  date: string; // YYYY-MM-DD, a UTC day
  byAgent: Record<string, number>;
  total: number;
}

export interface Analytics {
  days: number;
  timeZone: 'UTC';
  from: string;
  to: string;
  tasksCompleted: number;
  tasksCompletedByHumans: number;
  actionsApplied: number;
  runs: number;
  failedRuns: number;
  openTasks: number;
  costUsdRange?: number;
  costUsdMonth?: number;
  series: DayEntry[];
  agents: AgentAnalytics[];
  recentCompletions: {
    taskId: string;
    title: string;
    completedBy: string | null;
    byAgent: boolean;
    completedAt: string;
  }[];
}

export const RANGES = [7, 30, 90] as const;
export type Range = (typeof RANGES)[number];
