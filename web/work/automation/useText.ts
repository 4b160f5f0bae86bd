import { useCallback } from 'react';
import { useT } from '@/i18n';
import { enKo } from '../enKo';
import type { EnKoText } from './lessons';
import { AUTOMATION_TEXT } from './text';

/** The en/ko texts of this area: `tx('key')` for the table above, `tx(text)` for a lesson's own text. */
export function useAutomationText() {
  const { locale } = useT();
  return useCallback(
    (text: keyof typeof AUTOMATION_TEXT | EnKoText, params?: Record<string, string>) =>
      enKo(locale, typeof text === 'string' ? AUTOMATION_TEXT[text] : text, params),
    [locale],
  );
}
