import { describe, expect, it } from 'vitest';
import { inboxCounts, itemActions, keptItems } from './rules';
import type { NeedsYouItem } from './queries';

const item = (over: Partial<NeedsYouItem>): NeedsYouItem => ({
  id: 'x',
  kind: 'approval',
  priority: 'high',
  title: 't',
  detail: '',
  createdAt: '2026-01-01T00:00:00Z',
  link: '/approvals?focus=ap_1',
  actions: ['open', 'approve', 'deny'],
  ...over,
});

describe('needs-you rules', () => {
  it('keeps known kinds only and counts by priority', () => {
    const items = keptItems([
      item({ priority: 'critical' }),
      item({ kind: 'task_review', priority: 'normal' }),
      item({ kind: 'mystery' }),
      null,
      item({ kind: 'budget' }),
    ]);
    expect(items.map((i) => i.kind)).toEqual(['approval', 'task_review', 'budget']);
    expect(inboxCounts(items)).toEqual({ total: 3, critical: 1, high: 1 });
  });

  it.each([
    ['a decidable request, writer', item({}), true, { links: ['open'], buttons: ['approve', 'deny'] }],
    ['a decidable request, reader', item({}), false, { links: ['open'], buttons: [] }],
    ['a credential request', item({ link: '/approvals' }), true, { links: ['open'], buttons: [] }],
    [
      'a review card',
      item({ kind: 'task_review', actions: ['open', 'preview'] }),
      true,
      { links: ['open', 'preview'], buttons: [] },
    ],
  ])('%s', (_label, it_, canWrite, expected) => {
    expect(itemActions(it_, canWrite)).toEqual(expected);
  });
});
