import { describe, expect, it } from 'vitest';
import { expiryFor, memberStatus, statusLabel, statusProblem } from './status';

const NOW = Date.parse('2026-03-04T10:00:00Z');

describe('memberStatus', () => {
  it.each([
    [
      { statusEmoji: ' 📅 ', statusText: ' In a meeting ' },
      { emoji: '📅', text: 'In a meeting', expiresAt: null },
    ],
    [
      { statusEmoji: '🙂', statusText: '' },
      { emoji: '🙂', text: null, expiresAt: null },
    ],
    [{ statusEmoji: '  ', statusText: null }, null],
    [{ statusText: 'gone', statusExpiresAt: '2026-03-04T10:00:00Z' }, null],
    [
      { statusText: 'soon', statusExpiresAt: '2026-03-04T10:00:01Z' },
      { emoji: null, text: 'soon', expiresAt: '2026-03-04T10:00:01Z' },
    ],
  ])('%j shows %j', (record, shown) => {
    expect(memberStatus(record, NOW)).toEqual(shown);
  });

  it('labels the status with when it clears, in lower case after the comma', () => {
    const label = statusLabel(
      { emoji: '📅', text: 'In a meeting', expiresAt: new Date(NOW + 30 * 60_000).toISOString() },
      NOW,
      'en-US',
    );
    expect(label).toMatch(/^Status: 📅 In a meeting, clears at /);
  });
});

describe('statusProblem', () => {
  it.each([
    ['🙂', 'x'.repeat(100), null, null],
    ['', '😀'.repeat(100), null, null],
    ['', 'x'.repeat(101), null, 'invalid_status'],
    ['🙂 🙂', 'two', null, 'invalid_status'],
    ['', 'line\nbreak', null, 'invalid_status'],
    ['', 'late', NOW - 1, 'invalid_status_expiry'],
    ['', 'far', NOW + 366 * 864e5, 'invalid_status_expiry'],
    ['', '', NOW - 1, null], // clearing ignores the expiry
  ])('%j %j until %j: %j', (emoji, text, expires, problem) => {
    expect(statusProblem(emoji, text, expires, NOW)).toBe(problem);
  });
});

describe('expiryFor', () => {
  // Wednesday 4 March 2026, local time.
  const wednesday = new Date(2026, 2, 4, 15, 30);
  it.each([
    ['today', new Date(2026, 2, 5).getTime()],
    ['30m', wednesday.getTime() + 30 * 60_000],
    ['never', null],
  ] as const)('%s', (choice, expected) => {
    expect(expiryFor(choice, wednesday, 1, null)).toBe(expected);
  });

  it.each([
    [1, new Date(2026, 2, 9).getTime()], // weeks start on Monday: next Monday
    [3, new Date(2026, 2, 11).getTime()], // they start on Wednesday, today: a week on
    [4, new Date(2026, 2, 5).getTime()], // they start on Thursday: tomorrow
    [7, new Date(2026, 2, 8).getTime()], // they start on Sunday
  ])('"this week" with weeks starting on day %i', (firstDay, expected) => {
    expect(expiryFor('week', wednesday, firstDay, null)).toBe(expected);
  });

  it('keeps the current expiry', () => {
    expect(expiryFor('keep', wednesday, 1, '2026-03-05T00:00:00Z')).toBe(Date.parse('2026-03-05T00:00:00Z'));
  });
});
