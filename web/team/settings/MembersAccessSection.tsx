// For admins: who is in the team and with which role, removing people, and the invitations still pending.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { RotateCw, Trash2, UserMinus } from 'lucide-react';
import { memberError } from '@/api/errors';
import type { Me, MeWorkspace } from '@/api/me';
import { useMembers } from '@/api/members';
import { queryKeys } from '@/api/queryKeys';
import { api, isApiError } from '@/api/request';
import { formatDate, useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { copyText } from '../invite/CopyField';
import { useNow } from '../useNow';

interface RoleRow {
  userId: string;
  role: string;
}

interface PendingInvite {
  id: string;
  email: string;
  createdAt: string;
  expiresAt: string;
}

const ROLE_KEYS: Record<string, string> = { admin: 'ui.admin', member: 'ui.member', guest: 'ui.guest' };

function codeOf(error: unknown): string {
  return isApiError(error) ? error.message : 'http_0';
}

export function MembersAccessSection({ me, workspace }: { me: Me; workspace: MeWorkspace }) {
  const { t, p } = useT();
  const roleWord = (role: string) => (ROLE_KEYS[role] ? t(ROLE_KEYS[role]) : role);
  const client = useQueryClient();
  const directory = useMembers().data;
  const roles = useQuery({
    queryKey: queryKeys.workspaceMembers(workspace.id),
    queryFn: ({ signal }) => api.get<{ members: RoleRow[] }>(`/workspaces/${workspace.id}/members`, signal),
  });
  const invites = useQuery({
    queryKey: queryKeys.invites(),
    queryFn: ({ signal }) => api.get<{ invites: PendingInvite[] }>('/auth/invites', signal),
  });
  const [busyRow, setBusyRow] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);

  const act = async (row: string, action: () => Promise<unknown>, after: readonly (readonly unknown[])[]) => {
    setBusyRow(row);
    setError(null);
    setStatus(null);
    try {
      await action();
      await Promise.all(after.map((queryKey) => client.invalidateQueries({ queryKey })));
    } catch (e) {
      setError(memberError(codeOf(e)));
    } finally {
      setBusyRow(null);
    }
  };

  const changeRole = (userId: string, role: string) =>
    act(userId, () => api.patch(`/workspaces/${workspace.id}/members/${userId}`, { role }), [
      queryKeys.workspaceMembers(workspace.id),
      // An admin who steps down sees the screens of a member at once.
      ...(userId === me.user.id ? [queryKeys.me()] : []),
    ]);

  const remove = (userId: string, name: string | null) => {
    if (!window.confirm(`Remove ${name ?? 'this member'} from the workspace? They lose all access here.`))
      return;
    void act(userId, () => api.del(`/workspaces/${workspace.id}/members/${userId}`), [
      queryKeys.workspaceMembers(workspace.id),
      queryKeys.members(),
      queryKeys.conversations(),
    ]);
  };

  const resend = async (invite: PendingInvite) => {
    setBusyRow(invite.id);
    setError(null);
    setStatus(null);
    try {
      const answer = await api.post<{ emailSent: boolean; inviteUrl: string }>(
        `/auth/invites/${invite.id}/resend`,
      );
      void client.invalidateQueries({ queryKey: queryKeys.invites() });
      if (answer.emailSent) setStatus(`Sent the invite to ${invite.email} again.`);
      else if (await copyText(answer.inviteUrl))
        setStatus('The mail could not be sent — the invite link was copied instead.');
      else setStatus(`The mail could not be sent. Share this link yourself: ${answer.inviteUrl}`);
    } catch (e) {
      setError(memberError(codeOf(e)));
    } finally {
      setBusyRow(null);
    }
  };

  const revoke = (invite: PendingInvite) => {
    if (!window.confirm(p('Revoke this invite? The link will stop working.'))) return;
    void act(invite.id, () => api.del(`/auth/invites/${invite.id}`), [queryKeys.invites()]);
  };

  const rows = roles.data?.members ?? [];
  const now = useNow();
  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-access">
      <h2 id="settings-access">{t('ui.membersAccess')}</h2>
      <p className="small">{t('ui.manageWhoSInThisWorkspaceAndTheirRoleAdminsCanInvitePromoteAndRemove')}</p>
      <Alert>{error}</Alert>
      {status && (
        <p className="small" role="status">
          {status}
        </p>
      )}
      {rows.length === 0 ? (
        <p className="muted">{t('ui.noMembersLoaded')}</p>
      ) : (
        <ul className="team-list">
          {rows.map((row) => {
            const person = directory?.humans.find((h) => h.id === row.userId);
            const self = row.userId === me.user.id;
            const busy = busyRow === row.userId;
            const name = person?.name ?? null;
            return (
              <li key={row.userId} className="team-row team-row--compact">
                <div className="team-row__main">
                  <strong>{name ?? row.userId}</strong> {self && <span className="muted">{t('ui.you')}</span>}
                  <div className="muted small">
                    <span dir="ltr">@{person?.handle ?? row.userId}</span> · {roleWord(row.role)}
                  </div>
                </div>
                <select
                  className="input team-role"
                  value={row.role}
                  title={t('ui.changeRole')}
                  aria-label={`${t('ui.changeRole')}: ${name ?? row.userId}`}
                  disabled={busy || row.role === 'guest'}
                  onChange={(e) => void changeRole(row.userId, e.target.value)}
                >
                  <option value="admin">{t('ui.admin')}</option>
                  <option value="member">{t('ui.member')}</option>
                  {row.role === 'guest' && (
                    <option value="guest" disabled>
                      {t('ui.guest')}
                    </option>
                  )}
                </select>
                {!self && (
                  <button
                    type="button"
                    className="tool"
                    title={t('ui.removeFromWorkspace')}
                    aria-label={`${t('ui.removeFromWorkspace')}: ${name ?? row.userId}`}
                    disabled={busy}
                    onClick={() => remove(row.userId, name)}
                  >
                    <UserMinus size={16} aria-hidden="true" />
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}

      <h3 className="team-subheading">{t('ui.pendingInvites')}</h3>
      {(invites.data?.invites ?? []).length === 0 ? (
        <p className="muted small">{t('ui.noOutstandingInvitesInviteTeammatesFromTheMembersPage')}</p>
      ) : (
        <ul className="team-list">
          {(invites.data?.invites ?? []).map((inv) => {
            const busy = busyRow === inv.id;
            return (
              <li key={inv.id} className="team-row team-row--compact">
                <div className="team-row__main">
                  <span dir="ltr">{inv.email}</span>
                  <div className="muted small">
                    {t('ui.invited')} {formatDate(inv.createdAt)} ·{' '}
                    {Date.parse(inv.expiresAt) <= now
                      ? p('expired')
                      : p('expires {date}', { date: formatDate(inv.expiresAt) })}
                  </div>
                </div>
                <button
                  type="button"
                  className="tool"
                  title={t('ui.sendTheInviteMailAgain')}
                  aria-label={p('Send the invite to {email} again', { email: inv.email })}
                  disabled={busy}
                  onClick={() => void resend(inv)}
                >
                  <RotateCw size={16} aria-hidden="true" />
                </button>
                <button
                  type="button"
                  className="tool"
                  title={t('ui.revokeInvite')}
                  aria-label={`${t('ui.revokeInvite')}: ${inv.email}`}
                  disabled={busy}
                  onClick={() => revoke(inv)}
                >
                  <Trash2 size={16} aria-hidden="true" />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
