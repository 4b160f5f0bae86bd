// The goals page's pure rules: status words, facts and progress, parents, card order and the plan text.
import { translateKey } from '@/i18n';
import type { Task } from '../board/types';
import type { Goal } from './types';

const KNOWN_STATUSES = new Set(['open', 'planning', 'in_progress', 'parked', 'done', 'archived']);

/** Fixed words for the known statuses, in the reader's language; any other word shown as it is. */
export function goalStatusLabel(status: string): string {
  return KNOWN_STATUSES.has(status) ? translateKey(`goals.status.${status}`) : status;
}

export function goalPercent(goal: Pick<Goal, 'taskCounts'>): number | null {
  const { total, done } = goal.taskCounts;
  return total > 0 ? Math.round((done / total) * 100) : null;
}

/** The parent choices of a new goal: projects first, then other goals, never archived ones. */
export function parentChoices(goals: Goal[]): { id: string; kind: string; title: string }[] {
  const open = goals.filter((g) => g.status !== 'archived');
  return [...open.filter((g) => g.kind === 'project'), ...open.filter((g) => g.kind !== 'project')].map(
    (g) => ({
      id: g.id,
      kind: g.kind,
      title: g.title,
    }),
  );
}

/** The cards of a goal (subtasks included), listed by their status word in plain text order. */
export function goalCards(tasks: Task[], goalId: string): Task[] {
  return tasks
    .filter((t) => t.goalId === goalId)
    .sort((a, b) => (a.status < b.status ? -1 : a.status > b.status ? 1 : 0));
}

export const PLAN_LIMIT = 4000;

export function planRequest(goal: Pick<Goal, 'title' | 'bodyMd'>, locale: string): string {
  const ask =
    locale === 'ko'
      ? '이 목표를 위한 작은 작업 세 가지와 완료 확인 방법을 제안해 주세요. 아직 카드를 만들거나 작업을 시작하지 마세요.'
      : 'Suggest three small tasks and completion checks for this goal. Do not create cards or start work yet.';
  const goalWord = locale === 'ko' ? '목표: ' : 'Goal: ';
  const text = `${ask}\n${goalWord}${goal.title}\n${goal.bodyMd ?? ''}`;
  return [...text].slice(0, PLAN_LIMIT).join('');
}
