// Message times and day separators in the reader's own calendar.
import { translatePhrase } from '@/i18n';

const intlLocale = (locale: string) => (locale === 'en' ? 'en-US' : locale);

type TimeStyle = 'clock' | 'monthDay' | 'monthDayYear' | 'weekdayMonthDay';

const STYLES: Record<TimeStyle, Intl.DateTimeFormatOptions> = {
  clock: { hour: '2-digit', minute: '2-digit' },
  monthDay: { month: 'short', day: 'numeric' },
  monthDayYear: { month: 'short', day: 'numeric', year: 'numeric' },
  weekdayMonthDay: { weekday: 'short', month: 'short', day: 'numeric' },
};

// Building a formatter costs far more than using one, and every drawn message asks for its time: one
// formatter per language and style is kept for the page's life (a formatter holds no per-call state).
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatted(ts: number, locale: string, style: TimeStyle): string {
  const loc = intlLocale(locale);
  const key = `${loc}\u0000${style}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(loc, STYLES[style]);
    formatters.set(key, formatter);
  }
  return formatter.format(ts);
}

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
  if (days <= 0) return formatted(ts, locale, 'clock');
  if (days <= 6) return translatePhrase('{days}d ago', { days });
  const sameYear = new Date(ts).getFullYear() === new Date(now).getFullYear();
  return formatted(ts, locale, sameYear ? 'monthDay' : 'monthDayYear');
}

export function dayLabel(ts: number, now: number, locale: string): string {
  const days = calendarDaysBetween(ts, now);
  if (days === 0) return translatePhrase('Today');
  if (days === 1) return translatePhrase('Yesterday');
  return formatted(ts, locale, 'weekdayMonthDay');
}
