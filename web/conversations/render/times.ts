// Message times and day separators in the reader's own calendar.
import { translatePhrase } from '@/i18n';

const intlLocale = (locale: string) => (locale === 'en' ? 'en-US' : locale);

/** Whole local calendar days from the day of `ts` to the day of `now` (negative for a future day). */
export function calendarDaysBetween(ts: number, now: number): number {
  const day = (t: number) => {
    const d = new Date(t);
    return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  };
  return Math.round((day(now) - day(ts)) / 86_400_000);
}

export function messageTime(ts: number, now: number, locale: string): string {
  const days = calendarDaysBetween(ts, now);
  const loc = intlLocale(locale);
  if (days <= 0) return new Intl.DateTimeFormat(loc, { hour: '2-digit', minute: '2-digit' }).format(ts);
  if (days <= 6) return translatePhrase('{days}d ago', { days });
  const sameYear = new Date(ts).getFullYear() === new Date(now).getFullYear();
  return new Intl.DateTimeFormat(
    loc,
    sameYear ? { month: 'short', day: 'numeric' } : { month: 'short', day: 'numeric', year: 'numeric' },
  ).format(ts);
}

export function dayLabel(ts: number, now: number, locale: string): string {
  const days = calendarDaysBetween(ts, now);
  if (days === 0) return translatePhrase('Today');
  if (days === 1) return translatePhrase('Yesterday');
  return new Intl.DateTimeFormat(intlLocale(locale), {
    weekday: 'short',
    month: 'short',
    day: 'numeric',
  }).format(ts);
}
