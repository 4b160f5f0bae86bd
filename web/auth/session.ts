// Turning sign-in answers into a session, and ending one.
import { hashKey, type QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { authMode } from '@/api/authMode';
import { queryKeys } from '@/api/queryKeys';
import { sessionToken } from '@/api/session';
import { removeStorageByPrefix } from '@/ui/storage';
import type { SessionAnswer } from './deviceFlow';

export const DRAFT_PREFIX = 'bw:draft:';

/**
 * Posts a sign-in body with the transport we want. In token mode an answer without a token would leave us
 * "signed in" with nothing to prove it, so it fails instead.
 */
export async function adoptSession(
  path: '/auth/login' | '/auth/signup' | '/auth/register',
  body: Record<string, unknown>,
): Promise<SessionAnswer> {
  const mode = authMode();
  const answer = (await api.post<SessionAnswer>(path, { ...body, session: mode })) ?? {};
  if (mode === 'cookie') {
    sessionToken.clear();
    return answer;
  }
  if (!answer.sessionToken) throw new Error('session_token_missing');
  sessionToken.set(answer.sessionToken);
  return answer;
}

/** Device and provider flows keep whatever token the answer carries. */
export function storeAnswerToken(answer: SessionAnswer): void {
  if (answer.sessionToken) sessionToken.set(answer.sessionToken);
}

/**
 * After a sign-out on the invitation page nothing the previous account read may stay in the cache for the next one;
 * only the invitation's preview, which is not the account's, survives, and the identity reads as signed out.
 */
export function forgetAccount(client: QueryClient, token: string): void {
  const kept = new Set([hashKey(queryKeys.invite(token)), hashKey(queryKeys.me())]);
  client.removeQueries({ predicate: (query) => !kept.has(query.queryHash) });
  client.setQueryData(queryKeys.me(), null);
}

export function clearDrafts(): void {
  removeStorageByPrefix(DRAFT_PREFIX);
}

/** How long sign-out waits for the token's removal to reach the vault before reloading anyway. */
export const SIGN_OUT_FLUSH_MS = 1500;

/**
 * Ends the session and reloads on the sign-in page so every cache and the event stream start over. The reload
 * waits for the vault to drop the token: reloading with the delete still queued would sign the next start in.
 */
export async function signOut(reload = (path: string) => window.location.assign(path)): Promise<void> {
  clearDrafts();
  try {
    await api.post('/auth/logout');
  } catch {
    /* the local session ends regardless */
  }
  sessionToken.clear();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cap = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, SIGN_OUT_FLUSH_MS);
  });
  await Promise.race([sessionToken.flush().catch(() => undefined), cap]);
  clearTimeout(timer);
  reload('/login');
}
