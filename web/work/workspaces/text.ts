import { useCallback } from 'react';
import { keyText, translateKey, useT, workspaceDictionary, type Params } from '@/i18n';
import { EN_WORKSPACE } from '@/i18n/dict/features';
import { interpolate } from '@/i18n/interpolate';

/** The page's own texts (English until a locale's bundle brings its own). */
export function useWorkspaceText() {
  const { locale, t } = useT();
  return useCallback(
    (key: string, params?: Params | null) =>
      interpolate(workspaceDictionary(locale)[key] ?? EN_WORKSPACE[key] ?? key, params),
    // `t` changes with the locale and with every merged bundle.
    [locale, t], // eslint-disable-line react-hooks/exhaustive-deps
  );
}

/** "ws.err.{code}" when English has that key, else the general workspace error. */
export function workspaceError(error: unknown): string {
  const code = typeof error === 'object' && error && 'message' in error ? String(error.message) : '';
  const key = `ws.err.${code}`;
  return translateKey(keyText('en', key) !== key ? key : 'ws.err.default');
}
