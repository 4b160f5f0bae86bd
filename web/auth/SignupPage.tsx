import { useState, type FormEvent } from 'react';
import { Link, Navigate, useNavigate } from 'react-router-dom';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { Alert, Field } from '@/ui/Field';
import { AuthShell } from './AuthShell';
import { authConfigQuery } from './queries';
import { adoptSession } from './session';

export function canCreateAccount(f: {
  name: string;
  handle: string;
  email: string;
  password: string;
}): boolean {
  return f.name.trim() !== '' && f.handle.trim() !== '' && f.email.trim() !== '' && f.password.length >= 8;
}

/** Two steps: name the team, then create the admin account that owns it. */
export function SignupPage() {
  const { t, p } = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const config = useQuery(authConfigQuery);
  const [step, setStep] = useState<1 | 2>(1);
  const [workspaceName, setWorkspaceName] = useState('');
  const [fields, setFields] = useState({ name: '', handle: '', email: '', password: '' });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  if (config.data?.mode === 'tarnwick') return <Navigate to="/login" replace />;

  const set = (member: keyof typeof fields) => (value: string) =>
    setFields((f) => ({ ...f, [member]: value }));

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !canCreateAccount(fields)) return;
    setError(null);
    setBusy(true);
    try {
      await adoptSession('/auth/signup', { ...fields, workspaceName });
      await client.invalidateQueries();
      navigate('/', { replace: true });
    } catch (err) {
      setError(friendlyError(err));
      setBusy(false);
    }
  }

  return (
    <AuthShell
      below={
        <p className="auth-foot">
          {t('ui.alreadyHaveAnAccount')} <Link to="/login">{t('ui.signIn')}</Link>
        </p>
      }
    >
      <span className="kicker">{p('Step {step} of 2', { step })}</span>
      {step === 1 ? (
        <form
          className="stack"
          onSubmit={(e) => {
            e.preventDefault();
            if (workspaceName.trim()) setStep(2);
          }}
        >
          <h1>{t('ui.nameYourWorkspace')}</h1>
          <p className="muted">
            {t('ui.brindlowIsTeamChatWhereAiAgentsAreMembersTheySitInYourChannelsTakeWorkFromA')}
          </p>
          <p className="muted small">
            {p('Name your team and create your account. You can link a workspace bot later.')}
          </p>
          <Field
            label={t('ui.name')}
            placeholder={t('ui.acmeTeam')}
            value={workspaceName}
            autoFocus
            onChange={(e) => setWorkspaceName(e.target.value)}
          />
          <button type="submit" className="btn btn--primary btn--block" disabled={!workspaceName.trim()}>
            {t('ui.continue')}
          </button>
        </form>
      ) : (
        <form className="stack" onSubmit={(e) => void submit(e)}>
          <header className="stack stack--tight">
            <h1>{t('ui.createYourAccount')}</h1>
            <p className="muted">{t('ui.youLlBeWorkspaceAdmin')}</p>
          </header>
          <Field
            label={t('ui.fullName')}
            autoComplete="name"
            value={fields.name}
            autoFocus
            onChange={(e) => set('name')(e.target.value)}
          />
          <Field
            label={t('ui.handle2')}
            autoComplete="username"
            value={fields.handle}
            onChange={(e) => set('handle')(e.target.value.toLowerCase())}
          />
          <Field
            label={t('ui.email')}
            type="email"
            autoComplete="email"
            placeholder="you@example.com"
            value={fields.email}
            onChange={(e) => set('email')(e.target.value)}
          />
          <Field
            label={t('ui.passwordChars')}
            type="password"
            autoComplete="new-password"
            minLength={8}
            value={fields.password}
            onChange={(e) => set('password')(e.target.value)}
          />
          <Alert>{error}</Alert>
          <button
            type="submit"
            className="btn btn--primary btn--block"
            disabled={busy || !canCreateAccount(fields)}
          >
            {busy ? t('ui.creating') : t('ui.createYourAccount')}
          </button>
          <button
            type="button"
            className="btn btn--ghost"
            onClick={() => {
              setError(null);
              setStep(1);
            }}
          >
            {t('ui.back')}
          </button>
        </form>
      )}
    </AuthShell>
  );
}
