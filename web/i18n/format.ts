import type { Locale } from './locales';
import { getEffectiveLocale } from './state';

/** The platform formatters get "en-US" for English so dates read the way English-speaking users expect. */
export function intlLocale(locale: Locale = getEffectiveLocale()): string {
  return locale === 'en' ? 'en-US' : locale;
}

export function formatDate(
  value: Date | string | number,
  options?: Intl.DateTimeFormatOptions,
  locale?: Locale,
): string {
  return new Intl.DateTimeFormat(intlLocale(locale), options ?? { dateStyle: 'medium' }).format(
    new Date(value),
  );
}

export function formatTime(value: Date | string | number, locale?: Locale): string {
  return new Intl.DateTimeFormat(intlLocale(locale), { hour: 'numeric', minute: '2-digit' }).format(
    new Date(value),
  );
}

export function formatDateTime(value: Date | string | number, locale?: Locale): string {
  return new Intl.DateTimeFormat(intlLocale(locale), { dateStyle: 'medium', timeStyle: 'short' }).format(
    new Date(value),
  );
}

interface WeekInfoLocale extends Intl.Locale {
  getWeekInfo?: () => { firstDay: number };
  weekInfo?: { firstDay: number };
}

/** First day of the week, Sunday = 0; Sunday when the platform can't say. */
export function firstDayOfWeek(locale: Locale = getEffectiveLocale()): number {
  try {
    const intl = new Intl.Locale(intlLocale(locale)) as WeekInfoLocale;
    const info = intl.getWeekInfo?.() ?? intl.weekInfo;
    // The platform counts Monday = 1 … Sunday = 7.
    if (info && typeof info.firstDay === 'number') return info.firstDay % 7;
  } catch {
    /* fall through */
  }
  return 0;
}
