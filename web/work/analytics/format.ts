import type { DayEntry } from './types';

/** Which day columns carry a label: every one over a week, else only the first of each month. */
export function labelledDays(series: readonly DayEntry[]): Set<string> {
  if (series.length <= 7) return new Set(series.map((d) => d.date));
  return new Set(series.filter((d) => d.date.endsWith('-01')).map((d) => d.date));
}

/** A UTC day as the reader's language writes a short date ("Mar 3"), never shifted by the local zone. */
export function dayLabel(date: string, locale: string): string {
  return new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', timeZone: 'UTC' }).format(
    new Date(`${date}T00:00:00Z`),
  );
}

export function usd(value: number, locale: string): string {
  return new Intl.NumberFormat(locale, {
    style: 'currency',
    currency: 'USD',
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  }).format(value);
}

/** Spend against a monthly budget: "$1.20 of $10.00", or just the spend without a budget. */
export function spendAgainstBudget(spent: number, budget: number | null | undefined, locale: string): string {
  return budget === null || budget === undefined
    ? usd(spent, locale)
    : `${usd(spent, locale)} / ${usd(budget, locale)}`;
}

export function percent(part: number, whole: number): string {
  return whole > 0 ? `${Math.round((part / whole) * 100)}%` : '0%';
}
