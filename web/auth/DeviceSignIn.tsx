import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { authMode } from '@/api/authMode';
import { codeError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { getBridge } from '@/api/bridge';
import { useT } from '@/i18n';
import { UsageToggle } from '@/telemetry/UsageToggle';
import { Alert } from '@/ui/Field';
import {
  runDeviceFlow,
  verificationUrl,
  type DevicePollAnswer,
  type DeviceStart,
  type FlowResult,
} from './deviceFlow';
import { HelpButton } from './HelpButton';
import { storeAnswerToken } from './session';
import { reportDeviceLoginError, trackLogin, trackLoginFailed } from './usage';

type Provider = 'google' | 'github' | null;

type View =
  | { kind: 'idle'; error: string | null; failed: boolean }
  | { kind: 'waiting'; code: string | null; url: string | null };

interface Props {
  /** Offer "use another account" hints and route the approval through our own sign-in page. */
  choose?: boolean;
  onDone: (workspaceId: string | null) => void;
}

function openBlankWindow(): Window | null {
  const win = window.open('about:blank', '_blank');
  if (win) win.opener = null;
  return win;
}

/** Sign-in through the bot platform's account service: show a code, let the user approve it elsewhere. */
export function DeviceSignIn({ choose = false, onDone }: Props) {
  const { t } = useT();
  const client = useQueryClient();
  const [view, setView] = useState<View>({ kind: 'idle', error: null, failed: false });
  const [copied, setCopied] = useState(false);
  const flow = useRef<{ abort: AbortController; provider: Provider; win: Window | null } | null>(null);

  useEffect(() => () => flow.current?.abort.abort(), []);

  async function start(provider: Provider) {
    flow.current?.abort.abort();
    flow.current?.win?.close();
    const bridge = getBridge();
    const win = bridge ? null : openBlankWindow();
    const abort = new AbortController();
    const current = { abort, provider, win };
    flow.current = current;
    const name = provider ?? 'email';
    trackLogin('clicked', name);
    setCopied(false);
    setView({ kind: 'waiting', code: null, url: null });

    const result: FlowResult = await runDeviceFlow({
      signal: abort.signal,
      start: () => api.post<DeviceStart>('/auth/device/start'),
      poll: (body) => api.post<DevicePollAnswer>('/auth/device/poll', { ...body, session: authMode() }),
      onStarted: (s) => {
        const url = verificationUrl(s.verifyUrl, { inShell: bridge !== null, provider, choose });
        setView({ kind: 'waiting', code: s.userCode, url });
        if (bridge) void bridge.invoke('open_external', { url }).catch(() => {});
        else if (win) win.location.href = url;
      },
    });
    if (flow.current !== current || result.kind === 'aborted') return;
    flow.current = null;
    if (result.kind !== 'approved') win?.close();
    switch (result.kind) {
      case 'approved':
        trackLogin('succeeded', name);
        storeAnswerToken(result.answer);
        await client.invalidateQueries({ queryKey: queryKeys.me() });
        onDone(result.answer.workspaceId ?? null);
        return;
      case 'expired':
        trackLoginFailed(name, 'expired');
        setView({ kind: 'idle', error: t('login.expired'), failed: true });
        return;
      case 'denied':
        trackLoginFailed(name, 'denied');
        setView({ kind: 'idle', error: t('login.denied'), failed: true });
        return;
      case 'error':
        trackLoginFailed(name, result.code);
        reportDeviceLoginError(provider, result.code);
        setView({ kind: 'idle', error: codeError(result.code), failed: true });
    }
  }

  function cancel() {
    const current = flow.current;
    if (!current) return;
    flow.current = null;
    current.abort.abort();
    current.win?.close();
    trackLogin('cancelled', current.provider ?? 'email');
    setView({ kind: 'idle', error: null, failed: false });
  }

  if (view.kind === 'waiting') {
    return (
      <div className="stack">
        {view.code && view.url && (
          <>
            <div className="stack stack--tight">
              <span className="field__label">{t('login.code')}</span>
              <div className="code-big" aria-live="polite">
                {view.code}
              </div>
            </div>
            <a
              className="btn btn--primary btn--block"
              href={view.url}
              target="_blank"
              rel="noopener noreferrer"
            >
              {t('login.open')}
            </a>
            <button
              type="button"
              className="btn btn--block"
              onClick={() => {
                void navigator.clipboard?.writeText(view.url ?? '').then(
                  () => setCopied(true),
                  () => {},
                );
              }}
            >
              {copied ? t('login.copied') : t('login.copy')}
            </button>
          </>
        )}
        <p className="muted small" role="status">
          {t('login.waiting')}
        </p>
        <button type="button" className="btn btn--ghost" onClick={cancel}>
          {t('login.cancel')}
        </button>
        <HelpButton flow="brindlow_device" />
      </div>
    );
  }

  return (
    <div className="stack">
      <Alert>{view.error}</Alert>
      <button type="button" className="btn btn--block" onClick={() => void start('google')}>
        {t('login.google')}
      </button>
      <button type="button" className="btn btn--block" onClick={() => void start('github')}>
        {t('login.github')}
      </button>
      <button type="button" className="btn btn--primary btn--block" onClick={() => void start(null)}>
        {t('login.email')}
      </button>
      <p className="muted small">{t('login.foot')}</p>
      {choose && <p className="muted small">{t('invite.accountHint')}</p>}
      <UsageToggle compact />
      <HelpButton flow={view.failed ? 'brindlow_device' : 'brindlow_login'} />
    </div>
  );
}
