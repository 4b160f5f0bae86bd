// One's name, handle and e-mail; then the photo, the status and the password.
import { useState, type FormEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { memberError } from '@/api/errors';
import type { MeUser } from '@/api/me';
import { queryKeys } from '@/api/queryKeys';
import { api, isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { Alert, Field } from '@/ui/Field';
import { authConfigQuery } from '@/auth/queries';
import { PasswordSection } from './PasswordSection';
import { PhotoControl } from './PhotoControl';
import { StatusEditor } from './StatusEditor';

export function ProfileSection({ user }: { user: MeUser }) {
  const { t } = useT();
  const client = useQueryClient();
  const managedEmail = useQuery(authConfigQuery).data?.mode === 'tarnwick';
  const [name, setName] = useState(user.name);
  const [handle, setHandle] = useState(user.handle);
  const [email, setEmail] = useState(user.email);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  // Saved here or elsewhere, the stored values start the fields over.
  const source = `${user.name}\n${user.handle}\n${user.email}`;
  const [shownSource, setShownSource] = useState(source);
  if (shownSource !== source) {
    setShownSource(source);
    setName(user.name);
    setHandle(user.handle);
    setEmail(user.email);
  }

  // Only what changed is sent; one leading "@" of a handle is the user's, not part of it.
  const change: Record<string, string> = {};
  if (name.trim() !== user.name) change.name = name.trim();
  const bareHandle = handle.trim().replace(/^@/, '');
  if (bareHandle !== user.handle) change.handle = bareHandle;
  if (!managedEmail && email.trim() !== user.email) change.email = email.trim();
  const changed = Object.keys(change).length > 0;

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (!changed || busy) return;
    setBusy(true);
    setError(null);
    setSaved(false);
    try {
      await api.patch('/users/me', change);
      await client.invalidateQueries({ queryKey: queryKeys.me() });
      setSaved(true);
    } catch (err) {
      setError(memberError(isApiError(err) ? err.message : 'http_0'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="team-section stack" aria-labelledby="settings-profile">
      <h2 id="settings-profile">{t('ui.profile')}</h2>
      <PhotoControl />
      <form className="stack stack--tight" onSubmit={(e) => void save(e)}>
        <Field
          label={t('ui.name')}
          value={name}
          maxLength={100}
          onChange={(e) => {
            setName(e.target.value);
            setSaved(false);
          }}
        />
        <Field
          label={t('ui.handle')}
          value={handle}
          maxLength={40}
          dir="ltr"
          onChange={(e) => {
            setHandle(e.target.value);
            setSaved(false);
          }}
        />
        <Field
          label={t('ui.email')}
          type="email"
          value={email}
          maxLength={255}
          dir="ltr"
          readOnly={managedEmail}
          onChange={(e) => {
            setEmail(e.target.value);
            setSaved(false);
          }}
        />
        {managedEmail && <p className="muted small">{t('ui.yourEmailIsManagedByYourSignInProvider')}</p>}
        <Alert>{error}</Alert>
        {saved && !changed && <Alert tone="ok">{t('ui.saved')}</Alert>}
        <div>
          <button type="submit" className="btn btn--primary" disabled={busy || !changed}>
            {busy ? t('ui.saving') : t('ui.saveProfile')}
          </button>
        </div>
      </form>
      <StatusEditor user={user} />
      <PasswordSection />
    </section>
  );
}
