import { describe, expect, it } from 'vitest';
import {
  activityText,
  boardColumns,
  columnCards,
  deliverableSize,
  draggedCard,
  dueFromInput,
  dueText,
  isFresh,
  isOverdue,
  movePosition,
  verificationLabel,
  verificationTooltip,
} from './rules';
import type { Task } from './types';

const DAY = 86_400_000;
const NOW = Date.parse('2026-06-15T12:00:00.000Z');

function card(over: Partial<Task>): Task {
  return {
    id: 'task_aaaaaaaaaaaa',
    title: 't',
    bodyMd: null,
    status: 'backlog',
    position: 1,
    createdAt: '2026-06-01T00:00:00.000Z',
    updatedAt: '2026-06-01T00:00:00.000Z',
    parentId: null,
    assignees: [],
    labels: [],
    progress: 0,
    dueAt: null,
    blockedBy: [],
    subtaskCount: 0,
    commentCount: 0,
    linkCount: 0,
    ...over,
  };
}

describe('movePosition', () => {
  const at = (...positions: number[]) => positions.map((position) => ({ position }));
  it.each([
    ['into an empty column', at(), 0, 1],
    ['before a first card at 4', at(4, 6), 0, 3],
    ['between 1 and 2', at(1, 2), 1, 1.5],
    ['after a last card at 7', at(3, 7), 2, 8],
    ['at the end of its own column, already last', at(1, 2, 3), 3, 4],
  ])('%s', (_name, list, index, expected) => {
    expect(movePosition(list, index)).toBe(expected);
  });
});

describe('columns', () => {
  it('follow the server order with default glyphs, or the defaults when none', () => {
    expect(boardColumns([]).map((c) => c.id)).toEqual([
      'backlog',
      'in_progress',
      'blocked',
      'review',
      'done',
    ]);
    const cols = boardColumns([
      { stage: 'done', title: 'Shipped', position: 2 },
      { stage: 'qa', title: 'QA', position: 1 },
    ]);
    expect(cols.map((c) => [c.id, c.title, c.glyph])).toEqual([
      ['qa', 'QA', '•'],
      ['done', 'Shipped', '✓'],
    ]);
  });

  it('show top-level cards only, done newest first with old ones behind a toggle', () => {
    const tasks = [
      card({ id: 'task_b', position: 2, createdAt: '2026-06-02T00:00:00.000Z' }),
      card({ id: 'task_a', position: 2, createdAt: '2026-06-01T00:00:00.000Z' }),
      card({ id: 'task_c', position: 1 }),
      card({ id: 'task_sub', parentId: 'task_a', position: 0 }),
      card({ id: 'task_d1', status: 'done', position: 1, updatedAt: new Date(NOW - DAY).toISOString() }),
      card({ id: 'task_d2', status: 'done', position: 9, updatedAt: new Date(NOW - 2 * DAY).toISOString() }),
      card({ id: 'task_old', status: 'done', updatedAt: new Date(NOW - 15 * DAY).toISOString() }),
      card({ id: 'task_odd', status: 'later' }),
    ];
    expect(columnCards(tasks, 'backlog', NOW, false).cards.map((t) => t.id)).toEqual([
      'task_c',
      'task_a',
      'task_b',
    ]);
    expect(columnCards(tasks, 'done', NOW, false)).toMatchObject({ older: 1 });
    expect(columnCards(tasks, 'done', NOW, false).cards.map((t) => t.id)).toEqual(['task_d1', 'task_d2']);
    expect(columnCards(tasks, 'done', NOW, true).cards.map((t) => t.id)).toEqual([
      'task_d1',
      'task_d2',
      'task_old',
    ]);
  });
});

describe('due dates are calendar days', () => {
  it.each([
    // due, status, now, overdue
    ['2026-06-15T00:00:00.000Z', 'backlog', '2026-06-15T23:59:59.000Z', false],
    ['2026-06-15T00:00:00.000Z', 'backlog', '2026-06-16T00:00:00.000Z', true],
    ['2026-06-14T00:00:00.000Z', 'done', '2026-06-20T00:00:00.000Z', false],
  ])('%s (%s) at %s overdue: %s', (dueAt, status, now, expected) => {
    expect(isOverdue({ dueAt, status }, Date.parse(now))).toBe(expected);
  });

  it('show the UTC day whatever the reader\u2019s zone, and come from the date input as midnight UTC', () => {
    expect(dueText('2026-03-01T00:00:00.000Z', 'en-US')).toBe('Mar 1');
    expect(dueFromInput('2026-03-01')).toBe('2026-03-01T00:00:00.000Z');
    expect(dueFromInput('')).toBeNull();
  });
});

describe('texts', () => {
  it.each([
    [{ kind: 'created', payload: {} }, 'created'],
    [{ kind: 'status_changed', payload: { from: 'backlog', to: 'done' } }, 'status → done'],
    [{ kind: 'status_changed', payload: null }, 'status → ?'],
    [{ kind: 'progress_changed', payload: { to: 40 } }, 'progress → 40%'],
    [
      { kind: 'planned', payload: { assignee: 'helper', rationale: 'knows the docs' } },
      'planned by goal → @helper — knows the docs',
    ],
    [{ kind: 'planned', payload: { routing: 'least busy' } }, 'planned by goal (unassigned) — least busy'],
    [{ kind: 'planned', payload: {} }, 'planned by goal (unassigned)'],
    [{ kind: 'archived', payload: {} }, 'archived'],
  ])('activity %j', (entry, expected) => {
    expect(activityText(entry)).toBe(expected);
  });

  it.each([
    [{ verdict: 'pass', score: 0.875 }, false, 'Verified · 0.88', 'Passed the verification gate'],
    [{ verdict: 'pass', score: null, rationale: 'ok' }, false, 'Verified', 'Verified — ok'],
    [
      { verdict: 'fail', score: 0.2, rationale: 'secret' },
      true,
      'Verification failed',
      'Blocked by the verification gate',
    ],
  ])('verdict %j (spectator %s)', (v, spectator, label, tooltip) => {
    expect([verificationLabel(v), verificationTooltip(v, spectator)]).toEqual([label, tooltip]);
  });

  it.each([
    [0, ''],
    [-5, ''],
    [1023, '1023 B'],
    [1536, '2 KB'],
    [5 * 1_048_576 + 104_858, '5.1 MB'],
    [12 * 1_048_576, '12 MB'],
  ])('size %d → %s', (size, expected) => {
    expect(deliverableSize(size)).toBe(expected);
  });
});

describe('drops and freshness', () => {
  it('accept only loaded card ids as a drag payload', () => {
    const tasks = [card({ id: 'task_known000000' })];
    expect(draggedCard('task_known000000', tasks)?.id).toBe('task_known000000');
    expect(draggedCard('some text dragged from a page', tasks)).toBeNull();
    expect(draggedCard('task_other0000000', tasks)).toBeNull();
  });

  it('mark cards changed after the marker, never without one', () => {
    const t = card({ updatedAt: '2026-06-10T00:00:00.000Z' });
    expect(isFresh(t, Date.parse('2026-06-09T00:00:00.000Z'))).toBe(true);
    expect(isFresh(t, Date.parse('2026-06-11T00:00:00.000Z'))).toBe(false);
    expect(isFresh(t, 0)).toBe(false);
  });
});
