// Changing one's password; the server then signs every other session out.
import { useState, type FormEvent } from 'react';
import { memberError } from '@/api/errors';
import { api, isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { Alert, Field } from '@/ui/Field';

export function PasswordSection() {
  const { t } = useT();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const mismatch = next !== '' && confirm !== '' && next !== confirm;
  const ready = current !== '' && next.length >= 8 && next === confirm;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    setDone(false);
    try {
      await api.post('/auth/change-password', { currentPassword: current, newPassword: next });
      setCurrent('');
      setNext('');
      setConfirm('');
      setDone(true);
    } catch (err) {
      setError(memberError(isApiError(err) ? err.message : 'http_0'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="team-fieldset stack stack--tight"
      onSubmit={(e) => void submit(e)}
      aria-labelledby="settings-password"
    >
      <h3 id="settings-password" className="team-subheading">
        {t('ui.changePassword')}
      </h3>
      <Field
        label={t('ui.current')}
        type="password"
        autoComplete="current-password"
        value={current}
        onChange={(e) => setCurrent(e.target.value)}
      />
      <Field
        label={t('ui.new')}
        type="password"
        autoComplete="new-password"
        placeholder={t('ui.atLeastCharacters')}
        value={next}
        onChange={(e) => setNext(e.target.value)}
      />
      <Field
        label={t('ui.confirm')}
        type="password"
        autoComplete="new-password"
        value={confirm}
        onChange={(e) => setConfirm(e.target.value)}
      />
      {mismatch && <p className="small">{t('ui.passwordsDonTMatch')}</p>}
      <Alert>{error}</Alert>
      {done && <Alert tone="ok">{t('ui.passwordChanged')}</Alert>}
      <div>
        <button type="submit" className="btn btn--primary" disabled={busy || !ready}>
          {busy ? t('ui.changing') : t('ui.changePassword')}
        </button>
      </div>
    </form>
  );
}
