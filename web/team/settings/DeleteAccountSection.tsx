// Deleting one's account, with the server's refusals spelled out team by team.
import { useState, type FormEvent } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { api, isApiError } from '@/api/request';
import { sessionToken } from '@/api/session';
import { useT } from '@/i18n';
import { eventStream } from '@/realtime';
import { uiStore } from '@/realtime/uiStore';
import { Alert, Field } from '@/ui/Field';
import { clearDrafts } from '@/auth/session';

const REFUSALS = ['admin_required', 'billing_active', 'agents_present', 'bots_present'];

type Outcome = { kind: 'idle' } | { kind: 'error'; text: string; teams: string[] };

/** The teams a refusal names, when its body lists them as {id, name}. */
function teamsOf(body: Record<string, unknown>): string[] {
  const list = body.workspaces;
  if (!Array.isArray(list)) return [];
  return list.flatMap((w) =>
    w && typeof w === 'object' && typeof w.id === 'string' && typeof w.name === 'string'
      ? [w.name as string]
      : [],
  );
}

export function DeleteAccountSection() {
  const { t } = useT();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>({ kind: 'idle' });

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!password || busy) return;
    if (!window.confirm(t('account.delete.confirm'))) return;
    setBusy(true);
    try {
      await api.post('/account/delete', { password });
      clearDrafts();
      sessionToken.clear();
      await sessionToken.flush().catch(() => undefined);
      eventStream.disconnect();
      uiStore.getState().reset();
      client.clear();
      navigate('/login', { replace: true });
    } catch (err) {
      if (isApiError(err) && err.status === 403 && err.message === 'invalid_password')
        setOutcome({ kind: 'error', text: t('account.delete.invalidPassword'), teams: [] });
      else if (isApiError(err) && err.status === 409 && REFUSALS.includes(err.message))
        setOutcome({
          kind: 'error',
          text: t(`account.delete.blocked.${err.message}`),
          teams: teamsOf(err.body),
        });
      else setOutcome({ kind: 'error', text: t('account.delete.failed'), teams: [] });
      setBusy(false);
    }
  };

  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-delete">
      <h2 id="settings-delete">{t('account.delete.title')}</h2>
      <p className="small">{t('account.delete.scope')}</p>
      <p className="small">
        <strong>{t('account.delete.irreversible')}</strong>
      </p>
      <form className="stack stack--tight" onSubmit={(e) => void submit(e)}>
        <Field
          label={t('account.delete.password')}
          type="password"
          autoComplete="current-password"
          value={password}
          onChange={(e) => {
            setPassword(e.target.value);
            setOutcome({ kind: 'idle' });
          }}
        />
        {outcome.kind === 'error' && (
          <Alert>
            {outcome.text}
            {outcome.teams.length > 0 && (
              <>
                {' '}
                {t('account.delete.blockedTeams')}
                <ul>
                  {outcome.teams.map((name) => (
                    <li key={name}>{name}</li>
                  ))}
                </ul>
              </>
            )}
          </Alert>
        )}
        <div>
          <button type="submit" className="btn btn--danger" disabled={busy || !password}>
            {busy ? t('account.delete.submitting') : t('account.delete.submit')}
          </button>
        </div>
      </form>
    </section>
  );
}
