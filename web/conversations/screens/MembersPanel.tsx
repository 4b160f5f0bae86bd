import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { authConfigQuery } from '@/auth/queries';
import { showToast } from '@/ui/toast';
import { useLocale, useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { conversationWrites, invalidateAfter, type DetailMember } from './api';
import { byName, type DirectoryMember } from './directory';

interface Props {
  conversationId: string;
  members: DetailMember[];
  directory: Map<string, DirectoryMember>;
  meMemberId: string;
  channelAdmin: boolean;
  workspaceAdmin: boolean;
  /** Spectators see who is here but add no one. */
  canAdd: boolean;
  onClose: () => void;
}

function Avatar({ member }: { member: Pick<DirectoryMember, 'name' | 'avatarColor'> }) {
  return (
    <span className="conv-avatar" data-color={member.avatarColor ?? 'slate'} aria-hidden="true">
      {member.name.slice(0, 1).toUpperCase()}
    </span>
  );
}

export function MembersPanel({
  conversationId,
  members,
  directory,
  meMemberId,
  channelAdmin,
  workspaceAdmin,
  canAdd,
  onClose,
}: Props) {
  const { t, p } = useT();
  const locale = useLocale();
  const client = useQueryClient();
  const config = useQuery(authConfigQuery).data;
  const [busy, setBusy] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [invite, setInvite] = useState<{
    url: string | null;
    busy: boolean;
    copied: boolean;
    copyFailed: boolean;
  }>({
    url: null,
    busy: false,
    copied: false,
    copyFailed: false,
  });
  const order = byName(locale);

  const inChannel = new Set(members.map((m) => m.memberId));
  const shown = members
    .map(
      (m): DirectoryMember =>
        directory.get(m.memberId) ?? {
          id: m.memberId,
          memberId: m.memberId,
          name: 'unknown',
          handle: 'unknown',
          kind: 'user',
          avatarColor: 'slate',
        },
    )
    .sort(order);
  const all = [...directory.values()].filter((m) => !inChannel.has(m.memberId)).sort(order);
  const people = all.filter((m) => m.kind === 'user');
  const agents = all.filter((m) => m.kind === 'agent');

  async function change(memberId: string, action: () => Promise<unknown>, touches: 'detail' | 'members') {
    setBusy((b) => new Set(b).add(memberId));
    setError(null);
    try {
      await action();
      await invalidateAfter(client, touches, conversationId);
    } catch (err) {
      setError(friendlyError(err));
    } finally {
      setBusy((b) => {
        const next = new Set(b);
        next.delete(memberId);
        return next;
      });
    }
  }

  const remove = (memberId: string) => {
    if (!window.confirm(p('Remove this member from the channel?'))) return;
    void change(memberId, () => conversationWrites.removeMember(conversationId, memberId), 'detail');
  };
  const add = (memberId: string) =>
    void change(memberId, () => conversationWrites.addMember(conversationId, memberId), 'members');

  async function inviteLink() {
    setInvite((s) => ({ ...s, busy: true, copyFailed: false }));
    setError(null);
    let url = invite.url;
    try {
      if (!url) url = (await conversationWrites.createInviteLink()).inviteUrl;
    } catch (err) {
      setError(friendlyError(err));
      setInvite((s) => ({ ...s, busy: false }));
      return;
    }
    try {
      await navigator.clipboard.writeText(url);
      setInvite({ url, busy: false, copied: true, copyFailed: false });
      showToast(p('Link copied'));
    } catch {
      setInvite({ url, busy: false, copied: false, copyFailed: true });
    }
  }

  const addRow = (m: DirectoryMember) => (
    <li key={m.memberId} className="conv-member">
      <Avatar member={m} />
      <span className="conv-member__name">
        {m.name}
        {m.kind === 'agent' && typeof m.title === 'string' && m.title ? (
          <span className="muted"> · {m.title}</span>
        ) : null}
      </span>
      <button
        type="button"
        className="btn btn--ghost"
        title={t('ui.addToChannel')}
        disabled={busy.has(m.memberId)}
        onClick={() => add(m.memberId)}
      >
        {busy.has(m.memberId) ? p('Adding…') : p('Add')}
      </button>
    </li>
  );

  const count = members.length;
  return (
    <Dialog
      title={t('ui.channelMembers')}
      sub={`${count === 1 ? p('{count} member', { count }) : p('{count} members', { count })} ${t('ui.inThisChannel')}`}
      onClose={onClose}
    >
      {error && (
        <p className="alert" role="alert">
          {error}
        </p>
      )}
      <ul className="conv-members">
        {shown.map((m) => (
          <li key={m.memberId} className="conv-member">
            <Avatar member={m} />
            <span className="conv-member__name">
              {m.name} <span className="muted">@{m.handle}</span>
            </span>
            {channelAdmin && m.memberId !== meMemberId && (
              <button
                type="button"
                className="btn btn--ghost"
                title={t('ui.removeFromChannel')}
                disabled={busy.has(m.memberId)}
                onClick={() => remove(m.memberId)}
              >
                {p('Remove')}
              </button>
            )}
          </li>
        ))}
      </ul>
      {canAdd && people.length > 0 && (
        <section className="stack stack--tight">
          <h3 className="small muted">{t('ui.peopleYouCanAdd')}</h3>
          <ul className="conv-members">{people.map(addRow)}</ul>
        </section>
      )}
      {canAdd && agents.length > 0 && (
        <section className="stack stack--tight">
          <h3 className="small muted">{t('ui.agentsYouCanAdd')}</h3>
          <ul className="conv-members">{agents.map(addRow)}</ul>
        </section>
      )}
      {workspaceAdmin && config?.inviteLinks && (
        <section className="stack stack--tight">
          <p className="small muted">
            {t('ui.aWorkspaceInviteLinkAddsThemAsAMemberAfterTheyJoinAddThemToThisChannelHere')}
          </p>
          <button type="button" className="btn" disabled={invite.busy} onClick={() => void inviteLink()}>
            {invite.busy
              ? p('Working…')
              : invite.copied
                ? p('Link copied')
                : invite.url
                  ? p('Copy invite link')
                  : p('Create invite link')}
          </button>
          {invite.url && (
            <input
              className="input"
              readOnly
              value={invite.url}
              aria-label={p('Copy invite link')}
              onFocus={(e) => e.target.select()}
            />
          )}
          {invite.copyFailed && (
            <p className="small">{p("Couldn't copy the link. Select it and copy it yourself.")}</p>
          )}
        </section>
      )}
      <div className="dialog__actions">
        <button type="button" className="btn" onClick={onClose}>
          {t('ui.close')}
        </button>
      </div>
    </Dialog>
  );
}
