import { describe, expect, it } from 'vitest';
import { dayLabel, labelledDays, percent, spendAgainstBudget } from './format';

const days = (from: string, n: number) =>
  Array.from({ length: n }, (_, i) => ({
    date: new Date(Date.parse(`${from}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10),
    byAgent: {},
    total: 0,
  }));

describe('analytics formatting', () => {
  it('labels every day of a week, and only the first of each month beyond', () => {
    expect(labelledDays(days('2026-02-26', 7)).size).toBe(7);
    expect([...labelledDays(days('2026-02-10', 30))]).toEqual(['2026-03-01']);
    expect([...labelledDays(days('2026-01-01', 90))]).toEqual(['2026-01-01', '2026-02-01', '2026-03-01']);
  });

  it('writes UTC days, spend and shares', () => {
    expect(dayLabel('2026-03-01', 'en')).toBe('Mar 1');
    expect(spendAgainstBudget(1.2, 10, 'en')).toBe('$1.20 / $10.00');
    expect(spendAgainstBudget(0.5, null, 'en')).toBe('$0.50');
    expect([percent(1, 3), percent(0, 0)]).toEqual(['33%', '0%']);
  });
});
