import { useState } from 'react';
import { apiBase } from '@/api/origin';
import { useT } from '@/i18n';
import { usageOs } from './modes';

/**
 * The user asked for help, so this is sent regardless of the usage-statistics consent, once per press of a
 * fresh button, without credentials and ignoring failures.
 */
export function sendHelpRequest(flow: string): void {
  const body = JSON.stringify({
    consent: true,
    feature: 'web.auth.help_requested',
    appVersion: 'brindlow-web',
    os: usageOs(navigator.userAgent, navigator.maxTouchPoints ?? 0),
    metadata: { flow },
  });
  try {
    void fetch(`${apiBase()}/telemetry/feature`, {
      method: 'POST',
      headers: { 'content-type': 'text/plain' },
      body,
      credentials: 'omit',
      keepalive: true,
    }).catch(() => {});
  } catch {
    /* ignored */
  }
}

export function HelpButton({ flow }: { flow: string }) {
  const { t } = useT();
  const [sent, setSent] = useState(false);
  if (sent)
    return (
      <p className="muted small center" role="status">
        {t('login.helpThanks')}
      </p>
    );
  return (
    <button
      type="button"
      className="btn btn--link small"
      onClick={() => {
        setSent(true);
        sendHelpRequest(flow);
      }}
    >
      {t('login.helpTrouble')}
    </button>
  );
}
