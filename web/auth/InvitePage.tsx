import { useState, type FormEvent } from 'react';
import { Link, useNavigate, useParams } from 'react-router-dom';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { friendlyError } from '@/api/errors';
import { meQuery } from '@/api/me';
import { invalidateAllButTimelines } from '@/api/queryClient';
import { queryKeys } from '@/api/queryKeys';
import { loginUrlForInvite } from '@/api/routing';
import { uiStore } from '@/realtime/uiStore';
import { useT } from '@/i18n';
import { Alert, Busy, Field } from '@/ui/Field';
import { AuthShell } from './AuthShell';
import { DeviceSignIn } from './DeviceSignIn';
import { inviteSignInRoute } from './modes';
import { OpenInApp } from './OpenInApp';
import { authConfigQuery, inviteQuery } from './queries';
import { inviteViewerState } from './inviteViewer';
import { adoptSession, clearDrafts, forgetAccount } from './session';

export function InvitePage() {
  const { token = '' } = useParams();
  const { t } = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const preview = useQuery(inviteQuery(token));
  const me = useQuery(meQuery);
  const config = useQuery(authConfigQuery);
  const [busy, setBusy] = useState<null | 'open' | 'join' | 'change' | 'resend' | 'form'>(null);
  const [error, setError] = useState<string | null>(null);
  const [verifyStatus, setVerifyStatus] = useState<string | null>(null);
  const [form, setForm] = useState({ email: '', name: '', handle: '', password: '' });

  const invite = preview.data;
  const viewer = invite?.viewer ?? null;
  const signedIn = Boolean(me.data) && Boolean(viewer);
  const shareLink = invite?.kind === 'link';
  const teamName = invite?.workspace?.name;
  const localAccounts = config.data?.localAccount === true;

  /** One action at a time; every failure lands in the same alert line. */
  async function act(kind: NonNullable<typeof busy>, action: () => Promise<void>) {
    if (busy) return;
    setBusy(kind);
    setError(null);
    try {
      await action();
    } catch (err) {
      setError(friendlyError(err));
    } finally {
      setBusy(null);
    }
  }

  async function finish() {
    // Joining another team must not leave a panel open on a member or thread of the old one.
    uiStore.getState().openDetails(null);
    uiStore.getState().openThread(null);
    await invalidateAllButTimelines(client);
    navigate('/', { replace: true });
  }

  const refetchBoth = () => Promise.all([me.refetch(), preview.refetch()]);

  if (preview.isPending) {
    return (
      <AuthShell>
        <InviteHeader />
        <p className="muted" role="status">
          {t('invite.loading')}
        </p>
      </AuthShell>
    );
  }
  if (preview.isError || !invite) {
    return (
      <AuthShell>
        <InviteHeader />
        <div className="stack">
          <h2>{t('invite.failed')}</h2>
          <Alert>{friendlyError(preview.error)}</Alert>
          <button type="button" className="btn" onClick={() => void preview.refetch()}>
            {t('invite.retry')}
          </button>
          <p className="muted small">{t('invite.help')}</p>
        </div>
      </AuthShell>
    );
  }

  const state = inviteViewerState({
    signedIn,
    shareLink,
    localAccounts,
    alreadyMember: viewer?.alreadyMember,
    emailMatches: viewer?.emailMatches,
    emailVerified: me.data?.user.emailVerified,
  });
  const member = state === 'member';
  const needsVerification = state === 'needsVerification';
  const canJoin = state === 'canJoin';
  const wrongAccount = state === 'wrongAccount';

  async function submitForm(event: FormEvent) {
    event.preventDefault();
    await act('form', async () => {
      if (localAccounts) {
        await adoptSession('/auth/register', form);
        setForm((f) => ({ ...f, password: '' }));
        await client.invalidateQueries({ queryKey: queryKeys.me() });
        await preview.refetch();
      } else {
        await api.post('/auth/accept-invite', { token, ...form });
        await finish();
      }
    });
  }

  return (
    <AuthShell>
      <InviteHeader team={teamName} />
      <div className="card invite-team">
        <span className="kicker">{t('invite.team')}</span>
        <strong>{invite.workspace?.name}</strong>
        {invite.workspace?.handle && (
          <span className="muted">
            <bdi dir="ltr">@{invite.workspace.handle}</bdi>
          </span>
        )}
        <span className="small">
          {shareLink ? t('invite.link') : t('invite.emailFor', { email: invite.emailHint ?? '' })}
        </span>
        <span className="muted small">{t('invite.public')}</span>
      </div>
      <Alert>{error}</Alert>
      <OpenInApp token={token} />
      {signedIn && <p className="small">{t('invite.signed', { email: viewer?.email })}</p>}
      {member && (
        <div className="stack stack--tight">
          <p>{t('invite.member')}</p>
          <button
            type="button"
            className="btn btn--primary btn--block"
            disabled={busy !== null}
            onClick={() =>
              void act('open', async () => {
                await api.post(`/workspaces/${encodeURIComponent(invite.workspace?.id ?? '')}/switch`);
                await finish();
              })
            }
          >
            {busy === 'open' ? t('invite.opening') : t('invite.open')}
          </button>
        </div>
      )}
      {needsVerification && (
        <div className="stack stack--tight">
          <p className="small">{t('invite.verifyEmail')}</p>
          <p className="muted small" role="status">
            {verifyStatus}
          </p>
          <button
            type="button"
            className="btn"
            disabled={busy !== null}
            onClick={() => void act('resend', async () => void (await refetchBoth()))}
          >
            {t('invite.checkVerification')}
          </button>
          <button
            type="button"
            className="btn btn--ghost"
            disabled={busy !== null}
            onClick={() =>
              void act('resend', async () => {
                await api.post('/auth/resend-verification');
                setVerifyStatus(t('invite.verificationSent'));
                await refetchBoth();
              })
            }
          >
            {t('invite.resendVerification')}
          </button>
        </div>
      )}
      {canJoin && (
        <div className="stack stack--tight">
          {shareLink && <p className="muted small">{t('invite.verified')}</p>}
          <button
            type="button"
            className="btn btn--primary btn--block"
            disabled={busy !== null}
            onClick={() =>
              void act('join', async () => {
                await api.post('/auth/accept-invite-as-self', { token });
                await finish();
              })
            }
          >
            {busy === 'join' ? t('invite.joining') : t('invite.join', { team: teamName ?? 'team' })}
          </button>
        </div>
      )}
      {wrongAccount && <Alert tone="info">{t('invite.wrong', { email: invite.emailHint ?? '' })}</Alert>}
      {signedIn && (
        <button
          type="button"
          className="btn btn--ghost"
          disabled={busy !== null}
          onClick={() =>
            void act('change', async () => {
              clearDrafts();
              await api.post('/auth/logout');
              forgetAccount(client, token);
              await client.invalidateQueries({ queryKey: queryKeys.invite(token) });
            })
          }
        >
          {t('invite.change')}
        </button>
      )}
      {!signedIn && (
        <SignedOutBlock
          loading={config.isPending}
          failed={config.isError}
          retry={() => void config.refetch()}
          route={config.data ? inviteSignInRoute(config.data, shareLink) : null}
          shareLink={shareLink}
          emailHint={invite.emailHint ?? ''}
          localAccounts={localAccounts}
          token={token}
          busy={busy === 'form'}
          form={form}
          setForm={setForm}
          onSubmit={(e) => void submitForm(e)}
          onDeviceDone={() => void preview.refetch()}
          team={teamName ?? 'team'}
        />
      )}
    </AuthShell>
  );
}

function InviteHeader({ team }: { team?: string | undefined }) {
  const { t } = useT();
  return (
    <header className="stack stack--tight">
      <h1>{team ? t('invite.title', { team }) : t('invite.welcome')}</h1>
      <p className="muted">{t('invite.sub')}</p>
    </header>
  );
}

interface SignedOutProps {
  loading: boolean;
  failed: boolean;
  retry: () => void;
  route: ReturnType<typeof inviteSignInRoute> | null;
  shareLink: boolean;
  emailHint: string;
  localAccounts: boolean;
  token: string;
  busy: boolean;
  form: { email: string; name: string; handle: string; password: string };
  setForm: (update: (f: SignedOutProps['form']) => SignedOutProps['form']) => void;
  onSubmit: (e: FormEvent) => void;
  onDeviceDone: () => void;
  team: string;
}

function SignedOutBlock(props: SignedOutProps) {
  const { t } = useT();
  if (props.loading) return <Busy label={t('invite.authLoading')} />;
  if (props.failed || !props.route) {
    return (
      <div className="stack stack--tight">
        <Alert>{t('invite.authFailed')}</Alert>
        <button type="button" className="btn" onClick={props.retry}>
          {t('invite.retry')}
        </button>
      </div>
    );
  }
  if (props.route === 'unavailable') return <Alert tone="info">{t('invite.unavailable')}</Alert>;
  if (props.route === 'tarnwick') {
    return (
      <div className="stack">
        <p>
          {props.shareLink ? t('invite.tarnwick') : t('invite.tarnwickEmail', { email: props.emailHint })}
        </p>
        <DeviceSignIn choose onDone={props.onDeviceDone} />
      </div>
    );
  }
  const set = (member: keyof SignedOutProps['form'], value: string) =>
    props.setForm((f) => ({ ...f, [member]: value }));
  return (
    <form className="stack" onSubmit={props.onSubmit}>
      {props.localAccounts && <p className="muted small">{t('invite.createAccount')}</p>}
      <Field
        label={t('invite.email')}
        type="email"
        required
        autoComplete="email"
        value={props.form.email}
        onChange={(e) => set('email', e.target.value)}
      />
      <Field
        label={t('invite.name')}
        required
        maxLength={100}
        autoComplete="name"
        value={props.form.name}
        onChange={(e) => set('name', e.target.value)}
      />
      <Field
        label={t('invite.handle')}
        required
        maxLength={200}
        autoComplete="username"
        value={props.form.handle}
        onChange={(e) => set('handle', e.target.value.toLowerCase())}
      />
      <Field
        label={t('invite.password')}
        type="password"
        required
        minLength={8}
        autoComplete="new-password"
        placeholder={t('invite.passwordHint')}
        value={props.form.password}
        onChange={(e) => set('password', e.target.value)}
      />
      <button type="submit" className="btn btn--primary btn--block" disabled={props.busy}>
        {props.busy
          ? t('invite.joining')
          : props.localAccounts
            ? t('ui.createYourAccount')
            : t('invite.join', { team: props.team })}
      </button>
      <p className="auth-foot">
        {t('invite.account')} <Link to={loginUrlForInvite(props.token)}>{t('invite.signin')}</Link>
        <br />
        <span className="muted small">{t('invite.return')}</span>
      </p>
    </form>
  );
}
