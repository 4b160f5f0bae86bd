// Bringing people in: one share link per dialog (copied, shared, managed) and invitations by e-mail.
import { useRef, useState, type FormEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { formatDateTime, useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert, Busy, Field } from '@/ui/Field';
import { authConfigQuery } from '@/auth/queries';
import { useNow } from '../useNow';
import { CopyField, copyText } from './CopyField';

interface CreatedLink {
  inviteLinkId: string;
  inviteUrl: string;
  expiresAt: string;
}

interface LinkRow {
  id: string;
  expiresAt: string;
  revokedAt?: string | null;
}

export function InviteDialog({ onClose }: { onClose: () => void }) {
  const { t } = useT();
  const config = useQuery(authConfigQuery);
  const [error, setError] = useState<string | null>(null);
  return (
    <Dialog title={t('share.title')} sub={t('share.sub')} onClose={onClose}>
      <Alert>{error}</Alert>
      {config.isPending ? (
        <Busy label={t('share.loading')} />
      ) : config.isError ? (
        <div className="stack stack--tight">
          <Alert>{t('share.failed')}</Alert>
          <button type="button" className="btn" onClick={() => void config.refetch()}>
            {t('invite.retry')}
          </button>
        </div>
      ) : config.data?.inviteLinks ? (
        <ShareLinkSection onError={setError} />
      ) : (
        <p className="muted">{t('share.disabled')}</p>
      )}
      <EmailSection onError={setError} />
      <div className="dialog__actions">
        <button type="button" className="btn" onClick={onClose}>
          {t('share.close')}
        </button>
      </div>
    </Dialog>
  );
}

function ShareLinkSection({ onError }: { onError: (text: string | null) => void }) {
  const { t } = useT();
  const client = useQueryClient();
  const [created, setCreated] = useState<CreatedLink | null>(null);
  const [copied, setCopied] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const links = useQuery({
    queryKey: queryKeys.inviteLinks(),
    queryFn: ({ signal }) => api.get<{ links: LinkRow[] }>('/auth/invite-links', signal),
  });

  // One link action at a time; a second press while one runs is ignored.
  const once = async (action: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    onError(null);
    try {
      await action();
    } catch (e) {
      onError(friendlyError(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const createOrCopy = () =>
    once(async () => {
      let link = created;
      if (!link) {
        link = await api.post<CreatedLink>('/auth/invite-links', {});
        setCreated(link);
        void client.invalidateQueries({ queryKey: queryKeys.inviteLinks() });
      }
      // A clipboard failure never fails the action: the URL stays on screen to copy by hand.
      setCopied(await copyText(link.inviteUrl));
    });

  const share = async () => {
    if (!created) return;
    if (typeof navigator.share === 'function') {
      try {
        await navigator.share({ url: created.inviteUrl });
        return;
      } catch (e) {
        if (e instanceof DOMException && e.name === 'AbortError') return;
      }
    }
    setCopied(await copyText(created.inviteUrl));
  };

  const revoke = (id: string) =>
    once(async () => {
      await api.del(`/auth/invite-links/${id}`);
      if (created?.inviteLinkId === id) {
        setCreated(null);
        setCopied(null);
      }
      await client.invalidateQueries({ queryKey: queryKeys.inviteLinks() });
    });

  const now = useNow();
  const rows = links.data?.links ?? [];
  return (
    <section className="stack stack--tight" aria-labelledby="share-link-heading">
      <h3 id="share-link-heading" className="team-subheading">
        {t('share.link')}
      </h3>
      <p className="muted small">{t('share.hint')}</p>
      <button type="button" className="btn btn--primary" onClick={() => void createOrCopy()} aria-busy={busy}>
        {busy ? t('share.loading') : created ? t('share.copy') : t('share.create')}
      </button>
      {created && (
        <>
          <p className="small" role="status">
            {copied ? t('share.copied') : copied === false ? t('share.manual') : ''}
          </p>
          <CopyField label={t('share.url')} value={created.inviteUrl} />
          <p className="muted small">{t('share.expires', { date: formatDateTime(created.expiresAt) })}</p>
          <button type="button" className="btn" onClick={() => void share()}>
            {t('share.native')}
          </button>
        </>
      )}
      {links.isError ? (
        <div className="stack stack--tight">
          <Alert>{t('share.failed')}</Alert>
          <button type="button" className="btn" onClick={() => void links.refetch()}>
            {t('invite.retry')}
          </button>
        </div>
      ) : (
        rows.length > 0 && (
          <details className="team-links">
            <summary>
              {t('share.manage')} ({rows.length})
            </summary>
            <ul className="team-list">
              {rows.map((l) => (
                <li key={l.id} className="team-row team-row--compact">
                  <span className="small">{t('share.expires', { date: formatDateTime(l.expiresAt) })}</span>
                  {l.revokedAt ? (
                    <span className="muted small">{t('share.revoked')}</span>
                  ) : Date.parse(l.expiresAt) <= now ? (
                    <span className="muted small">{t('share.expired')}</span>
                  ) : (
                    <button
                      type="button"
                      className="btn btn--ghost"
                      disabled={busy}
                      onClick={() => void revoke(l.id)}
                    >
                      {t('share.revoke')}
                    </button>
                  )}
                </li>
              ))}
            </ul>
          </details>
        )
      )}
    </section>
  );
}

function EmailSection({ onError }: { onError: (text: string | null) => void }) {
  const { t } = useT();
  const client = useQueryClient();
  const [email, setEmail] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ email: string; inviteUrl: string; emailSent: boolean } | null>(null);
  const running = useRef(false);

  const send = async (e: FormEvent) => {
    e.preventDefault();
    const address = email.trim();
    if (!address || running.current) return;
    running.current = true;
    setBusy(true);
    onError(null);
    try {
      const answer = await api.post<{ inviteUrl: string; emailSent: boolean }>('/auth/invite', {
        email: address,
      });
      setResult({ email: address, ...answer });
      setEmail('');
      void client.invalidateQueries({ queryKey: queryKeys.invites() });
    } catch (err) {
      onError(friendlyError(err));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <section className="stack stack--tight" aria-labelledby="share-email-heading">
      <h3 id="share-email-heading" className="team-subheading">
        {t('share.email')}
      </h3>
      <p className="muted small">{t('share.emailHint')}</p>
      <form className="stack stack--tight" onSubmit={(e) => void send(e)}>
        <Field
          label={t('invite.email')}
          type="email"
          required
          maxLength={255}
          placeholder="name@example.com"
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <button type="submit" className="btn btn--primary" disabled={busy || !email.trim()}>
          {busy ? t('share.sending') : t('share.send')}
        </button>
      </form>
      {result && (
        <>
          <p className="small" role="status">
            {result.emailSent ? t('share.sent', { email: result.email }) : t('share.unsent')}
          </p>
          <CopyField label={t('share.emailUrl')} value={result.inviteUrl} />
        </>
      )}
    </section>
  );
}
