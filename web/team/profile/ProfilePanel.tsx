// The profile side panel of any member, person or agent, opened from avatars and names across the app.
import { useEffect, type KeyboardEvent, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { X } from 'lucide-react';
import { useMe } from '@/api/me';
import { useMembers, type DirectoryAgent } from '@/api/members';
import { useT } from '@/i18n';
import { uiStore, useUiStore } from '@/realtime/uiStore';
import { usePanelResize } from '@/ui/usePanelResize';
import { humanizeInternalRefs } from '@/conversations/render';
import { presenceOf } from '@/realtime/presence';
import { PersonAvatar } from '../PersonAvatar';
import { StatusLine } from '../StatusLine';
import { useNow } from '../useNow';
import { PhotoControl } from '../settings/PhotoControl';

/** What the agents area adds for an agent member; by default its name, handle and a link to its page. */
export const profileSlots: {
  agentSections?: (props: { agent: DirectoryAgent; onLeave: () => void }) => ReactNode;
  /** The member's place in the team's reporting lines. */
  reportsTo?: (props: { memberId: string }) => ReactNode;
  /** Block and report, offered on others' profiles to signed-in members. */
  moderation?: (props: { workspaceId: string; memberId: string; name: string | null }) => ReactNode;
} = {};

function DefaultAgentSections({ agent, onLeave }: { agent: DirectoryAgent; onLeave: () => void }) {
  const { p } = useT();
  return (
    <div className="team-panel__section">
      <div>
        <strong>{agent.name}</strong>{' '}
        <span className="muted" dir="ltr">
          @{agent.handle}
        </span>
      </div>
      <Link to={`/agents/${agent.id}`} onClick={onLeave}>
        {p('Agent page')}
      </Link>
    </div>
  );
}

export function ProfilePanel() {
  const memberId = useUiStore((s) => s.detailsMemberId);
  if (!memberId) return null;
  return <OpenProfilePanel memberId={memberId} />;
}

function OpenProfilePanel({ memberId }: { memberId: string }) {
  const { t, p } = useT();
  const me = useMe();
  const navigate = useNavigate();
  const members = useMembers().data;
  const width = useUiStore((s) => s.detailsWidth);
  const setWidth = useUiStore((s) => s.setDetailsWidth);
  const live = useUiStore((s) => s.presence[memberId]);
  const separator = usePanelResize(width, setWidth, p('Profile'));
  const close = () => uiStore.getState().openDetails(null);
  const now = useNow();

  const human = members?.humans.find((h) => h.memberId === memberId);
  const agent = members?.agents.find((a) => a.memberId === memberId);
  const spectator = Boolean(me?.spectator);
  const self = Boolean(me && me.memberId === memberId);

  // Focus moves into the panel when it opens, so keyboard users land on its close button.
  useEffect(() => {
    document.querySelector<HTMLElement>('.team-panel__close')?.focus();
  }, [memberId]);

  const onKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    e.preventDefault();
    close();
  };
  const leaveTo = (path: string) => {
    navigate(path);
    close();
  };

  const entry = human
    ? { ...human, kind: 'user' as const }
    : agent
      ? { ...agent, kind: 'agent' as const }
      : null;
  const title = agent && typeof agent.title === 'string' ? agent.title : '';
  const brief = agent && typeof agent.brief === 'string' ? humanizeInternalRefs(agent.brief) : '';
  const canMessage = !spectator && !self && (human ? true : agent?.canDm === true);

  return (
    <aside className="team-panel side-panel" style={{ width }} aria-label={p('Profile')} onKeyDown={onKey}>
      <div className="side-panel__separator" {...separator} />
      <header className="side-panel__header">
        <h2>{p('Profile')}</h2>
        <button
          type="button"
          className="tool team-panel__close"
          title={t('ui.close')}
          aria-label={t('ui.close')}
          onClick={close}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      {!entry ? (
        <p className="muted">{members ? p('Someone who left') : p('loading…')}</p>
      ) : (
        <div className="team-panel__body">
          <div className="team-panel__who">
            {self ? <PhotoControl compact /> : <PersonAvatar entry={entry} size="lg" />}
            <div>
              <div className="team-panel__name">{entry.name}</div>
              <div className="muted" dir="ltr">
                @{entry.handle}
              </div>
              {title && <div className="muted small">{title}</div>}
            </div>
          </div>
          <div className="team-panel__actions">
            {!self && (
              <button
                type="button"
                className="btn btn--primary"
                disabled={!canMessage}
                onClick={() => leaveTo(`/d/${memberId}`)}
              >
                {p('Message')}
              </button>
            )}
            {agent && (
              <button type="button" className="btn" onClick={() => leaveTo(`/agents/${agent.id}`)}>
                {p('Agent page')}
              </button>
            )}
          </div>
          <dl className="team-panel__facts">
            {human && !spectator && typeof human.email === 'string' && human.email && (
              <>
                <dt>{p('Email')}</dt>
                <dd dir="ltr">{human.email}</dd>
              </>
            )}
            <dt>{p('Status')}</dt>
            <dd>{presenceOf(entry, live)}</dd>
          </dl>
          {human && <StatusLine record={human} now={now} />}
          {profileSlots.reportsTo?.({ memberId })}
          {!self &&
            !spectator &&
            me?.workspaceId &&
            profileSlots.moderation?.({ workspaceId: me.workspaceId, memberId, name: entry.name || null })}
          {agent &&
            !spectator &&
            (profileSlots.agentSections ?? DefaultAgentSections)({ agent, onLeave: close })}
          {brief && (
            <div className="team-panel__section">
              <h3 className="team-subheading">{p('Brief')}</h3>
              <p className="small">{brief}</p>
            </div>
          )}
        </div>
      )}
    </aside>
  );
}
