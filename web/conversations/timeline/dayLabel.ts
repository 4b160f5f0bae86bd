// The day divider's label: "Today", "Yesterday" or a short weekday and date.
import { intlLocale, translatePhrase, type Locale } from '@/i18n';

function midnight(at: Date): number {
  return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
}

export function dayLabel(ts: string, now: Date, locale: Locale): string {
  const at = new Date(ts);
  if (Number.isNaN(at.getTime())) return '';
  const days = Math.round((midnight(now) - midnight(at)) / 86_400_000);
  if (days === 0) return translatePhrase('Today');
  if (days === 1) return translatePhrase('Yesterday');
  return new Intl.DateTimeFormat(intlLocale(locale), {
    weekday: 'short',
    month: 'short',
    day: 'numeric',
  }).format(at);
}
