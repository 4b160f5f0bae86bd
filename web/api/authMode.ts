import { detectShell } from '@/api/bridge';
import { buildSettings } from './buildSettings';

export type AuthMode = 'token' | 'cookie';

/** Derived on every use: the shell's webview has no cookie jar shared with the server, a browser tab does. */
export function authMode(): AuthMode {
  const forced = buildSettings.sessionMode.trim().toLowerCase();
  if (forced === 'token' || forced === 'cookie') return forced;
  return detectShell() ? 'token' : 'cookie';
}
