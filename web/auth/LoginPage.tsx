import { useState, type FormEvent } from 'react';
import { Link, useLocation, useNavigate } from 'react-router-dom';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { safeNext } from '@/api/routing';
import { detectShell } from '@/api/bridge';
import { VersionFooter } from '@/boot/VersionFooter';
import { useT } from '@/i18n';
import { Alert, Busy, Field } from '@/ui/Field';
import { AuthShell } from './AuthShell';
import { DeviceSignIn } from './DeviceSignIn';
import { HelpButton } from './HelpButton';
import { isRegistrationOpen, signInMode } from './modes';
import { AppleButton, GoogleButton } from './ProviderButtons';
import { authConfigQuery, registrationOpenQuery } from './queries';
import { adoptSession } from './session';

export function LoginPage() {
  const { t } = useT();
  const navigate = useNavigate();
  const { search } = useLocation();
  const client = useQueryClient();
  const config = useQuery(authConfigQuery);
  const registration = useQuery(registrationOpenQuery);
  const mode = signInMode(config);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const afterProvider = (workspaceId: string | null) =>
    navigate(safeNext(search) ?? (workspaceId ? '/' : '/new-team'), { replace: true });

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setError(null);
    setBusy(true);
    try {
      await adoptSession('/auth/login', { email, password });
      await client.invalidateQueries({ queryKey: queryKeys.me() });
      navigate(safeNext(search) ?? '/', { replace: true });
    } catch (err) {
      setError(friendlyError(err));
    } finally {
      setBusy(false);
    }
  }

  const local = mode === 'local' || mode === 'local+tarnwick';
  const googleShown = local && config.data?.googleLogin === true;
  const appleShown = local && config.data?.appleWebLogin === true && !detectShell();
  const registrationOpen = isRegistrationOpen(registration.data?.open, config.data);

  return (
    <AuthShell below={<VersionFooter />}>
      {(mode === 'tarnwick' || local) && (
        <header className="stack stack--tight">
          <h1>{mode === 'tarnwick' ? t('login.title') : t('ui.welcomeBack')}</h1>
          <p className="muted">{mode === 'tarnwick' ? t('login.sub') : t('ui.signInToYourWorkspace')}</p>
        </header>
      )}
      {mode === 'pending' && <Busy />}
      {mode === 'unreachable' && (
        <div className="stack">
          <Alert>{t('login.unreachable')}</Alert>
          <button
            type="button"
            className="btn"
            disabled={config.isFetching}
            onClick={() => void config.refetch()}
          >
            {t('login.tryAgain')}
          </button>
        </div>
      )}
      {mode === 'tarnwick' && <DeviceSignIn onDone={afterProvider} />}
      {local && (
        <>
          {googleShown && <GoogleButton onDone={afterProvider} />}
          {appleShown && <AppleButton googleShown={googleShown} />}
          {(googleShown || appleShown) && <div className="divider">{t('login.or')}</div>}
          <form className="stack" onSubmit={(e) => void submit(e)} noValidate={false}>
            <Field
              label={t('ui.email')}
              type="email"
              required
              autoComplete="email"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
            <Field
              label={t('ui.password')}
              type="password"
              required
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              aside={
                <Link to="/forgot-password" className="small">
                  {t('ui.forgotYourPassword')}
                </Link>
              }
            />
            <Alert>{error}</Alert>
            <button type="submit" className="btn btn--primary btn--block" disabled={busy}>
              {t('ui.signIn')}
            </button>
          </form>
          {mode === 'local+tarnwick' && (
            <>
              <hr className="rule" />
              <DeviceSignIn onDone={afterProvider} />
            </>
          )}
        </>
      )}
      {local && registrationOpen && (
        <p className="auth-foot">
          {t('ui.noWorkspaceYet')} <Link to="/signup">{t('ui.createOne')}</Link>
        </p>
      )}
      {(mode === 'local' || mode === 'pending' || mode === 'unreachable') && (
        <div className="center">
          <HelpButton flow="brindlow_login" />
        </div>
      )}
    </AuthShell>
  );
}
