import { authMode } from './authMode';
import { fileTokens } from './fileTokens';
import { absoluteServerUrl, appendQuery } from './origin';

/** A media URL from server data, made reachable and, in token mode, carrying the current file token. */
export function mediaUrl(url: string | null | undefined): string {
  if (!url) return '';
  const absolute = absoluteServerUrl(url);
  if (authMode() !== 'token') return absolute;
  const token = fileTokens.current();
  return token ? appendQuery(absolute, 'ft', token) : absolute;
}

/**
 * The same file's address without any token, for handing to another program (the system browser): there
 * the member signs in as usual, and a token that reads every upload never leaves the app.
 */
export function tokenlessMediaUrl(url: string | null | undefined): string {
  return url ? absoluteServerUrl(url) : '';
}
