import { describe, expect, it } from 'vitest';
import type { Me } from '@/api/me';
import { canDelete, filterFiles, viewerSiblings, type LibraryFile } from './fileRules';

function file(over: Partial<LibraryFile>): LibraryFile {
  return {
    key: 'k1',
    name: 'report.pdf',
    contentType: 'application/pdf',
    size: 10,
    url: '/files/k1/report.pdf',
    exists: true,
    source: 'message',
    messageId: 'm1',
    conversationName: 'general',
    author: { kind: 'user', name: 'Ada', handle: 'ada' },
    ts: '2026-01-01T00:00:00Z',
    ...over,
  };
}

const me = (handle: string, role: string): Me => ({
  user: { id: 'u1', handle } as Me['user'],
  memberId: 'mb1',
  workspaceId: 'ws1',
  workspaces: [{ id: 'ws1', name: 'T', handle: 't', role, mission: null, budgetUsdMonth: null }],
  spectator: false,
});

describe('filterFiles', () => {
  const files = [
    file({ name: 'Budget.xlsx', contentType: 'application/vnd.ms-excel' }),
    file({ name: 'photo.png', contentType: 'image/png', author: { name: 'Grace' } }),
    file({ name: 'notes.txt', contentType: 'text/plain', conversationName: 'Design' }),
  ];
  it.each([
    ['', 3],
    ['  BUDGET ', 1],
    ['image/', 1],
    ['grace', 1],
    ['design', 1],
    ['nothing-like-this', 0],
  ])('%j keeps %i', (filter, count) => {
    expect(filterFiles(files, filter)).toHaveLength(count);
  });
});

describe('canDelete', () => {
  it.each([
    ['admin on anyone', file({ author: { handle: 'bob' } }), me('ada', 'admin'), true],
    ['member on own file', file({}), me('ada', 'member'), true],
    ['member on another', file({ author: { handle: 'bob' } }), me('ada', 'member'), false],
    [
      'member vs agent of same handle',
      file({ author: { kind: 'agent', handle: 'ada' } }),
      me('ada', 'member'),
      false,
    ],
    ['no author', file({ author: null }), me('ada', 'member'), false],
    ['signed out', file({}), null, false],
  ])('%s', (_name, f, who, expected) => {
    expect(canDelete(f, who)).toBe(expected);
  });
});

it('viewer siblings are the existing files, keyed by their message', () => {
  const list = [
    file({ messageId: 'm1', key: 'same' }),
    file({ messageId: 'm2', key: 'same', exists: false }),
    file({ messageId: 'm3', key: 'same' }),
  ];
  expect(viewerSiblings(list).map((f) => f.key)).toEqual(['m1:same', 'm3:same']);
});
