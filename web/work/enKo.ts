import type { Locale } from '@/i18n';
import { interpolate } from '@/i18n/interpolate';

/** A text built in for English and Korean only; every other language shows the English. */
export function enKo(
  locale: Locale,
  text: { en: string; ko: string },
  params?: Record<string, string>,
): string {
  return interpolate(locale === 'ko' ? text.ko : text.en, params);
}
