import { useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { codeError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { AuthShell } from '@/auth/AuthShell';
import { errorCode } from '@/auth/deviceFlow';
import { useT } from '@/i18n';
import { Alert, Field } from '@/ui/Field';

/** Where a signed-in user without any team lands: name one and go. */
export function NewTeamPage() {
  const { t } = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !name.trim()) return;
    setBusy(true);
    setError(null);
    try {
      await api.post('/workspaces', { name: name.trim() });
      await Promise.all([
        client.invalidateQueries({ queryKey: queryKeys.me() }),
        client.invalidateQueries({ queryKey: queryKeys.conversations() }),
      ]);
      navigate('/', { replace: true });
    } catch (err) {
      setError(codeError(errorCode(err)));
      setBusy(false);
    }
  }

  return (
    <AuthShell>
      <header className="stack stack--tight">
        <span className="kicker">{t('newteam.kicker')}</span>
        <h1>{t('newteam.title')}</h1>
        <p className="muted">{t('newteam.hint')}</p>
      </header>
      <form className="stack" onSubmit={(e) => void submit(e)}>
        <Field
          label={t('newteam.name')}
          required
          maxLength={100}
          placeholder={t('newteam.placeholder')}
          value={name}
          autoFocus
          onChange={(e) => setName(e.target.value)}
        />
        <Alert>{error}</Alert>
        <button type="submit" className="btn btn--primary btn--block" disabled={busy || !name.trim()}>
          {t('newteam.create')}
        </button>
      </form>
    </AuthShell>
  );
}
