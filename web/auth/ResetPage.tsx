import { useState, type FormEvent } from 'react';
import { Link, useLocation } from 'react-router-dom';
import { api } from '@/api/request';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { Alert, Field } from '@/ui/Field';
import { AuthShell } from './AuthShell';

/** One screen for both halves: asking for a reset link, and choosing a new password with the link's token. */
export function ResetPage() {
  const { t } = useT();
  const token = new URLSearchParams(useLocation().search).get('token');
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      if (token) await api.post('/auth/reset-password', { token, password: value });
      else await api.post('/auth/request-reset', { email: value });
      setValue('');
      setDone(true);
    } catch (err) {
      setError(friendlyError(err));
    } finally {
      setBusy(false);
    }
  }

  return (
    <AuthShell>
      <h1>{token ? t('ui.chooseANewPassword') : t('ui.resetYourPassword')}</h1>
      {done ? (
        <Alert tone="ok">
          {token
            ? t('ui.yourPasswordWasUpdatedSignInWithYourNewPassword')
            : t('ui.ifThisEmailHasAnAccountAResetLinkIsOnItsWayCheckYourInbox')}
        </Alert>
      ) : (
        <form className="stack" onSubmit={(e) => void submit(e)}>
          {token ? (
            <Field
              label={t('ui.newPassword')}
              type="password"
              autoComplete="new-password"
              required
              minLength={8}
              value={value}
              onChange={(e) => setValue(e.target.value)}
            />
          ) : (
            <Field
              label={t('ui.email')}
              type="email"
              autoComplete="email"
              required
              value={value}
              onChange={(e) => setValue(e.target.value)}
            />
          )}
          <Alert>{error}</Alert>
          <button
            type="submit"
            className="btn btn--primary btn--block"
            disabled={busy || (token ? value.length < 8 : !value.trim())}
          >
            {busy ? t('ui.pleaseWait') : token ? t('ui.updatePassword') : t('ui.sendResetLink')}
          </button>
        </form>
      )}
      <p className="auth-foot">
        <Link to="/login">{t('ui.backToSignIn')}</Link>
      </p>
    </AuthShell>
  );
}
