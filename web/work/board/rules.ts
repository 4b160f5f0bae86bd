// The board's pure rules: columns, card order, move positions, dates, badges and activity texts.
import type { BoardStage, Task, TaskActivity, Verification } from './types';

export interface Column {
  id: string;
  title: string;
  glyph: string;
}

export const DEFAULT_COLUMNS: readonly Column[] = [
  { id: 'backlog', title: 'Backlog', glyph: '◦' },
  { id: 'in_progress', title: 'In progress', glyph: '●' },
  { id: 'blocked', title: 'Blocked', glyph: '⊘' },
  { id: 'review', title: 'Review', glyph: '◐' },
  { id: 'done', title: 'Done', glyph: '✓' },
];

/** The server's stages in their order, each with the glyph of the default column of that id. */
export function boardColumns(stages: BoardStage[] | undefined): Column[] {
  if (!stages || stages.length === 0) return [...DEFAULT_COLUMNS];
  return [...stages]
    .sort((a, b) => a.position - b.position)
    .map((s) => ({
      id: s.stage,
      title: s.title,
      glyph: DEFAULT_COLUMNS.find((c) => c.id === s.stage)?.glyph ?? '•',
    }));
}

export const OLDER_DONE_MS = 14 * 86_400_000;

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/**
 * The cards of one column as shown: top-level cards of that status; done newest update first, others by
 * position then creation. Done cards older than two weeks are split off unless `showOlder`.
 */
export function columnCards(
  tasks: Task[],
  status: string,
  now: number,
  showOlder: boolean,
): { cards: Task[]; older: number } {
  const own = tasks.filter((t) => !t.parentId && t.status === status);
  if (status !== 'done') {
    own.sort((a, b) => a.position - b.position || byText(a.createdAt, b.createdAt));
    return { cards: own, older: 0 };
  }
  own.sort((a, b) => byText(b.updatedAt, a.updatedAt));
  const isOld = (t: Task) => now - Date.parse(t.updatedAt) > OLDER_DONE_MS;
  const older = own.filter(isOld).length;
  return { cards: showOlder ? own : own.filter((t) => !isOld(t)), older };
}

/**
 * Where a card dropped into `list` (the target column as shown, possibly holding the moved card) lands:
 * before the card at `index`, or at the end when `index` is the list's length.
 */
export function movePosition(list: Pick<Task, 'position'>[], index: number): number {
  const prev = index > 0 ? list[index - 1] : undefined;
  const next = index < list.length ? list[index] : undefined;
  if (!prev && !next) return 1;
  if (prev && !next) return prev.position + 1;
  if (!prev && next) return next.position - 1;
  return (prev!.position + next!.position) / 2;
}

/** A due date is a calendar day stored as midnight UTC: shown in UTC, overdue once that day has ended. */
export function isOverdue(task: Pick<Task, 'dueAt' | 'status'>, now: number): boolean {
  if (!task.dueAt || task.status === 'done') return false;
  const due = Date.parse(task.dueAt);
  if (Number.isNaN(due)) return false;
  const endOfDay = Math.floor(due / 86_400_000) * 86_400_000 + 86_400_000;
  return now >= endOfDay;
}

export function dueText(dueAt: string, locale: string): string {
  const at = Date.parse(dueAt);
  if (Number.isNaN(at)) return '';
  return new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', timeZone: 'UTC' }).format(at);
}

/** `YYYY-MM-DD` from the date input becomes midnight UTC of that day; empty clears. */
export function dueFromInput(value: string): string | null {
  return /^\d{4}-\d{2}-\d{2}$/.test(value) ? `${value}T00:00:00.000Z` : null;
}

export function verificationLabel(v: Verification): string {
  if (v.verdict !== 'pass') return 'Verification failed';
  return typeof v.score === 'number' ? `Verified · ${v.score.toFixed(2)}` : 'Verified';
}

export function verificationTooltip(v: Verification, spectator: boolean): string {
  if (!spectator && v.rationale) return `${verificationLabel(v)} — ${v.rationale}`;
  return v.verdict === 'pass' ? 'Passed the verification gate' : 'Blocked by the verification gate';
}

function text(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : '';
}

export function activityText(entry: Pick<TaskActivity, 'kind' | 'payload'>): string {
  const payload = entry.payload ?? {};
  const to = text(payload.to) || '?';
  switch (entry.kind) {
    case 'created':
      return 'created';
    case 'status_changed':
      return `status → ${to}`;
    case 'renamed':
      return 'renamed';
    case 'progress_changed':
      return `progress → ${to}%`;
    case 'assigned':
      return 'assigned someone';
    case 'unassigned':
      return 'unassigned someone';
    case 'labels_changed':
      return 'updated labels';
    case 'link_added':
      return 'added a link';
    case 'link_removed':
      return 'removed a link';
    case 'comment':
      return 'commented';
    case 'planned': {
      const assignee = text(payload.assignee);
      const why = text(payload.rationale) || text(payload.routing);
      return `planned by goal ${assignee ? `→ @${assignee}` : '(unassigned)'}${why ? ` — ${why}` : ''}`;
    }
    default:
      return entry.kind;
  }
}

/** Deliverable sizes: B, whole KB, MB with one decimal below 10. */
export function deliverableSize(size: number | null | undefined): string {
  if (!size || size <= 0) return '';
  if (size < 1024) return `${size} B`;
  if (size < 1_048_576) return `${Math.round(size / 1024)} KB`;
  const mb = size / 1_048_576;
  return mb < 10 ? `${mb.toFixed(1)} MB` : `${Math.round(mb)} MB`;
}

/** A card is fresh when it changed after the marker read as the board opened (never with no marker). */
export function isFresh(task: Pick<Task, 'updatedAt'>, marker: number): boolean {
  return marker > 0 && Date.parse(task.updatedAt) > marker;
}

/** A drag payload names a card only when it is one of the loaded cards: any other dropped text is ignored. */
export function draggedCard(payload: string, tasks: Task[]): Task | null {
  const id = payload.trim();
  return tasks.find((t) => t.id === id) ?? null;
}
