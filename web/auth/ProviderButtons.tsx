import { useEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { apiBase } from '@/api/origin';
import { codeError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { safeNext } from '@/api/routing';
import { getBridge } from '@/api/bridge';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { errorCode, waitForGoogleProof, type GoogleStart, type SessionAnswer } from './deviceFlow';
import { storeAnswerToken } from './session';
import { trackLogin, trackLoginFailed } from './usage';

const SHARED_ERRORS = ['registration_closed', 'login_expired', 'email_in_use', 'server_error'];
const GOOGLE_ERRORS = ['google_cancelled', 'google_email_unverified', 'google_failed', ...SHARED_ERRORS];
const APPLE_ERRORS = ['apple_cancelled', 'apple_email_unverified', 'apple_failed'];

function redirectTarget(path: string, search: string): string {
  const next = safeNext(search);
  return `${apiBase()}${path}${next ? `?return=${encodeURIComponent(next)}` : ''}`;
}

function queryError(search: string, allowed: string[]): string | null {
  const code = new URLSearchParams(search).get('error');
  return code && allowed.includes(code) ? code : null;
}

type GoogleView = { kind: 'idle'; error: string | null } | { kind: 'waiting'; url: string | null };

export function GoogleButton({ onDone }: { onDone: (workspaceId: string | null) => void }) {
  const { t } = useT();
  const { search } = useLocation();
  const client = useQueryClient();
  const initialError = queryError(search, GOOGLE_ERRORS);
  const [view, setView] = useState<GoogleView>({
    kind: 'idle',
    error: initialError && codeError(initialError),
  });
  const flow = useRef<AbortController | null>(null);

  useEffect(() => () => flow.current?.abort(), []);

  async function shellFlow() {
    const bridge = getBridge();
    if (!bridge) return;
    flow.current?.abort();
    const abort = new AbortController();
    flow.current = abort;
    setView({ kind: 'waiting', url: null });
    const end = (code: string) => {
      if (flow.current !== abort) return;
      flow.current = null;
      trackLoginFailed('google', code);
      setView({ kind: 'idle', error: codeError(code) });
    };
    let start: GoogleStart;
    try {
      start = await api.post<GoogleStart>('/auth/google/start');
    } catch (error) {
      return end(errorCode(error));
    }
    if (abort.signal.aborted) return;
    setView({ kind: 'waiting', url: start.url });
    try {
      await bridge.invoke('open_external', { url: start.url });
    } catch {
      return end('google_failed');
    }
    const proof = await waitForGoogleProof(start.id, start.expiresInSec, abort.signal);
    if (abort.signal.aborted) return;
    if (proof === null) return end('login_expired');
    let answer: SessionAnswer;
    try {
      answer = await api.post<SessionAnswer>('/auth/google/finish', {
        id: start.id,
        ticket: start.ticket,
        proof,
      });
    } catch (error) {
      return end(errorCode(error));
    }
    if (flow.current !== abort) return;
    flow.current = null;
    trackLogin('succeeded', 'google');
    storeAnswerToken(answer ?? {});
    await client.invalidateQueries({ queryKey: queryKeys.me() });
    onDone(answer?.workspaceId ?? null);
  }

  function press() {
    trackLogin('clicked', 'google');
    if (getBridge()) void shellFlow();
    else window.location.assign(redirectTarget('/auth/google/start', search));
  }

  function cancel() {
    trackLogin('cancelled', 'google');
    flow.current?.abort();
    flow.current = null;
    setView({ kind: 'idle', error: null });
  }

  if (view.kind === 'waiting') {
    return (
      <div className="stack stack--tight">
        <p className="muted small" role="status">
          {t('login.googleWaiting')}
        </p>
        {view.url && (
          <a href={view.url} target="_blank" rel="noopener noreferrer">
            {t('login.googleOpen')}
          </a>
        )}
        <button type="button" className="btn btn--ghost" onClick={cancel}>
          {t('login.cancel')}
        </button>
      </div>
    );
  }
  return (
    <div className="stack stack--tight">
      <Alert>{view.error}</Alert>
      <button type="button" className="btn btn--block" onClick={press}>
        {t('login.google')}
      </button>
    </div>
  );
}

/** Browser only: the shell can't complete a web redirect back into itself. */
export function AppleButton({ googleShown }: { googleShown: boolean }) {
  const { t } = useT();
  const { search } = useLocation();
  const code = queryError(search, googleShown ? APPLE_ERRORS : [...APPLE_ERRORS, ...SHARED_ERRORS]);
  return (
    <div className="stack stack--tight">
      <Alert>{code && codeError(code)}</Alert>
      <button
        type="button"
        className="btn btn--block"
        onClick={() => {
          trackLogin('clicked', 'apple');
          window.location.assign(redirectTarget('/auth/apple/start', search));
        }}
      >
        {t('login.apple')}
      </button>
    </div>
  );
}
