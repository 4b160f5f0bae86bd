import { describe, expect, test } from 'vitest';
import { ApiError } from '@/api/request';
import {
  canSendReport,
  moderationError,
  placeOf,
  profileSummary,
  reasonLabel,
  resolutionPhrase,
  targetLabel,
  type ReportRecord,
} from './model';
import { withBlockChange } from './queries';

const report = (over: Partial<ReportRecord>): ReportRecord => ({
  id: 'rep_1',
  reason: 'spam',
  createdAt: '2026-01-01T00:00:00Z',
  targetKind: 'message',
  status: 'open',
  ...over,
});

describe('report note', () => {
  test.each([
    ['no reason', null, '', false],
    ['a reason and no note', 'spam', '', true],
    ['500 emoji count as 500', 'other', '😀'.repeat(500), true],
    ['501 emoji are too many', 'other', '😀'.repeat(501), false],
    ['spaces around do not count', 'other', `  ${'a'.repeat(500)}  `, true],
  ])('%s', (_label, reason, note, expected) => {
    expect(canSendReport(reason, note)).toBe(expected);
  });
});

test('errors map to their phrases by code, anything else to the general one', () => {
  const cases: [unknown, string][] = [
    [new ApiError('cannot_report_self', 400, {}), "You can't report yourself."],
    [new ApiError('already_resolved', 409, {}), 'Someone already handled this report.'],
    [new ApiError('http_429', 429, {}), 'Too many attempts. Try again in a little while.'],
    [new ApiError('boom', 500, {}), 'Something went wrong. Try again.'],
    ['not an error', 'Something went wrong. Try again.'],
  ];
  for (const [error, phrase] of cases) expect(moderationError(error)).toBe(phrase);
});

test('a report card names its target, its place and its outcome', () => {
  expect(targetLabel(report({ targetName: 'Chloe', snapshot: { name: 'Old name' } }))).toEqual({
    name: 'Chloe',
  });
  expect(targetLabel(report({ targetName: null, snapshot: { name: 'Old name' } }))).toEqual({
    name: 'Old name',
  });
  expect(targetLabel(report({}))).toEqual({ phrase: 'a member' });

  expect(placeOf(report({ snapshot: { conversationKind: 'dm' } }))).toEqual({ phrase: 'a direct message' });
  expect(placeOf(report({ snapshot: { conversationKind: 'channel', conversationName: 'random' } }))).toEqual({
    channel: '#random',
  });
  expect(placeOf(report({ snapshot: { conversationKind: 'channel', conversationName: null } }))).toBeNull();
  expect(placeOf(report({ targetKind: 'member', snapshot: { conversationKind: 'dm' } }))).toBeNull();

  expect(profileSummary({ statusEmoji: '🌴', statusText: 'Away' })).toEqual({ text: '🌴 Away' });
  expect(profileSummary({ avatarUrl: '/a.png' })).toEqual({ phrase: 'Profile photo' });
  expect(profileSummary(null)).toEqual({ phrase: 'No status set' });

  expect(['dismiss', 'handled', 'remove_message', null].map(resolutionPhrase)).toEqual([
    'Dismissed',
    'Handled',
    'Message removed',
    'Open',
  ]);
  expect(reasonLabel('harassment')).toEqual({ phrase: 'Harassment or bullying' });
  expect(reasonLabel('custom')).toEqual({ text: 'custom' });
});

test('a block goes first once; an unblock removes it', () => {
  const list = [{ memberId: 'm_a', createdAt: '2026-01-01T00:00:00Z' }];
  const now = '2026-02-01T00:00:00Z';
  expect(withBlockChange(list, 'm_b', true, now).map((b) => b.memberId)).toEqual(['m_b', 'm_a']);
  expect(withBlockChange(list, 'm_a', true, now)).toEqual(list);
  expect(withBlockChange(list, 'm_a', false, now)).toEqual([]);
});
