import { describe, expect, test } from 'vitest';
import {
  chartBars,
  formatCount,
  formatKst,
  formatShare,
  formatUsd,
  mailState,
  readViewState,
  withParams,
} from './model';

describe('view state from the address', () => {
  test.each([
    ['', { days: 30, view: 'overview', q: '', page: 1 }],
    ['days=14&page=00012', { days: 30, view: 'overview', q: '', page: 1 }],
    ['days=7&view=teams&q=%20Demo%20&page=12', { days: 7, view: 'teams', q: 'Demo', page: 12 }],
    ['days=90&view=nope&page=10001', { days: 90, view: 'overview', q: '', page: 1 }],
    ['page=10000&view=users', { days: 30, view: 'users', q: '', page: 10000 }],
    [`q=${'😀'.repeat(120)}`, { days: 30, view: 'overview', q: '😀'.repeat(100), page: 1 }],
  ])('%s', (search, expected) => {
    expect(readViewState(new URLSearchParams(search))).toEqual(expected);
  });

  test('a change replaces only its parameters and drops empty ones', () => {
    const next = withParams(new URLSearchParams('days=7&view=teams&q=x&page=3'), {
      q: '',
      page: null,
      view: 'users',
    });
    expect(next.toString()).toBe('days=7&view=users');
  });
});

test('formats: counts, dollars, Korean time, shares and mail states', () => {
  expect([1234567, -5, Number.NaN, '7'].map(formatCount)).toEqual(['1,234,567', '0', '0', '0']);
  expect([0, 5000, 10000, 1234560000].map(formatUsd)).toEqual(['$0.00', '<$0.01', '$0.01', '$1,234.56']);
  expect(formatKst('2026-01-01T15:30:00Z')).toMatch(/01\. 02\. 00:30/);
  expect(formatKst(null)).toBe('—');
  expect([formatShare(1, 3), formatShare(5, 4), formatShare(1, 0)]).toEqual(['33%', '100%', '—']);
  expect(
    [
      { sentAt: '2026-01-01T00:00:00Z', attempts: 6, lastError: 'x' },
      { attempts: 6, lastError: 'mail_timeout' },
      { attempts: 2, lastError: 'mail_timeout' },
      { attempts: 0 },
    ].map(mailState),
  ).toEqual(['발송 완료', '확인 필요', '재시도 대기', '대기']);
});

test('the bar chart fills 600 units from x 10 and labels every fifth of 30 days', () => {
  const points = Array.from({ length: 30 }, (_, i) => ({
    date: `2026-01-${String(i + 1).padStart(2, '0')}`,
    value: i === 3 ? 4 : 1,
  }));
  const { bars, max } = chartBars(points);
  expect(max).toBe(4);
  expect(bars[0]).toMatchObject({ x: 11, width: 18, rx: 3, label: '01-01', height: 27.5, y: 102.5 });
  expect(bars[3]).toMatchObject({ height: 110, y: 20, title: '2026-01-04: 4' });
  expect(bars.filter((b) => b.label).map((b) => b.label)).toEqual([
    '01-01',
    '01-06',
    '01-11',
    '01-16',
    '01-21',
    '01-26',
  ]);
  expect(chartBars([{ date: '2026-01-01', value: 0 }])).toMatchObject({
    max: 0,
    bars: [{ height: 0, width: 598 }],
  });
});
