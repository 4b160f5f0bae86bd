// The team's directory: people and agents, with search, presence and status, and the way in for new people.
import { useEffect, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';
import { Users } from 'lucide-react';
import { memberError } from '@/api/errors';
import { currentWorkspace, useMe } from '@/api/me';
import { useMembers, type DirectoryAgent, type DirectoryHuman } from '@/api/members';
import { isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { Alert, Busy } from '@/ui/Field';
import { humanizeInternalRefs } from '@/conversations/render';
import { InviteDialog } from '../invite/InviteDialog';
import { PersonAvatar } from '../PersonAvatar';
import { StatusLine } from '../StatusLine';
import { useNow } from '../useNow';
import { matchesSearch } from './search';
import '../team.css';
import { LearnButton } from '@/work/automation/LearnButton';

type Tab = 'people' | 'agents';

export function MembersPage() {
  const { t, p } = useT();
  const me = useMe();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const members = useMembers();
  const workspace = currentWorkspace(me);
  const spectator = Boolean(me?.spectator);
  const admin = workspace?.role === 'admin' && !spectator;
  const mayWrite = Boolean(workspace) && workspace?.role !== 'guest' && !spectator;
  const tab: Tab = params.get('tab') === 'agents' ? 'agents' : 'people';
  const [query, setQuery] = useState(() => params.get('q') ?? '');
  // The frame draws only once the identity is known, so the role is known here from the first render.
  const [inviting, setInviting] = useState(() => params.get('invite') === '1' && admin);

  // "?add=agent" leads people who may link a bot to the bot picker; "?invite=1" opens the invitation
  // dialog for admins and always leaves the address.
  const add = params.get('add');
  const invite = params.get('invite');
  useEffect(() => {
    if (add === 'agent' && mayWrite) {
      navigate('/bots?invite=1', { replace: true });
      return;
    }
    if (invite === null) return;
    const next = new URLSearchParams(params);
    next.delete('invite');
    setParams(next, { replace: true });
  }, [add, invite, mayWrite, navigate, params, setParams]);

  const humans = members.data?.humans ?? [];
  const agents = members.data?.agents ?? [];
  const shownHumans = humans.filter((h) => matchesSearch(query, [h.name, h.handle, h.email]));
  const shownAgents = agents.filter((a) => matchesSearch(query, [a.name, a.handle]));

  const selectTab = (next: Tab) => {
    const q = new URLSearchParams(params);
    if (next === 'agents') q.set('tab', 'agents');
    else q.delete('tab');
    setParams(q, { replace: true });
  };

  return (
    <section className="team-page" aria-labelledby="members-title">
      <header className="team-page__header">
        <h1 id="members-title">
          <Users size={20} aria-hidden="true" /> {t('members.title')}
        </h1>
        <span className="muted">
          {p('{people} people · {agents} agents', { people: humans.length, agents: agents.length })}
        </span>
        {!spectator && (
          <div className="team-page__actions">
            {admin && (
              <button type="button" className="btn btn--primary" onClick={() => setInviting(true)}>
                {t('share.title')}
              </button>
            )}
            {mayWrite ? (
              <Link className="btn" to="/bots?invite=1">
                {p('Link my bot')}
              </Link>
            ) : (
              <button type="button" className="btn" disabled>
                {p('Link my bot')}
              </button>
            )}
          </div>
        )}
        <LearnButton page="members" />
      </header>

      <div className="team-tabs" role="tablist" aria-label={t('members.title')}>
        {(['people', 'agents'] as const).map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`members-tab-${id}`}
            aria-selected={tab === id}
            aria-controls="members-list"
            className={`team-tab${tab === id ? ' team-tab--active' : ''}`}
            onClick={() => selectTab(id)}
          >
            {id === 'people' ? p('People') : p('Agents')}{' '}
            <span className="team-tab__count">{id === 'people' ? humans.length : agents.length}</span>
          </button>
        ))}
      </div>
      <input
        className="input team-search"
        type="search"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        placeholder={tab === 'people' ? p('Search people…') : p('Search agents…')}
        aria-label={tab === 'people' ? p('Search people…') : p('Search agents…')}
      />

      <div id="members-list" role="tabpanel" aria-labelledby={`members-tab-${tab}`}>
        {members.isPending ? (
          <Busy />
        ) : members.isError ? (
          <Alert>{memberError(isApiError(members.error) ? members.error.message : 'http_0')}</Alert>
        ) : tab === 'people' ? (
          <PeopleList humans={shownHumans} meMemberId={me?.memberId ?? null} spectator={spectator} />
        ) : (
          <AgentList agents={shownAgents} query={query} />
        )}
      </div>
      {inviting && <InviteDialog onClose={() => setInviting(false)} />}
    </section>
  );
}

function PeopleList({
  humans,
  meMemberId,
  spectator,
}: {
  humans: DirectoryHuman[];
  meMemberId: string | null;
  spectator: boolean;
}) {
  const { p } = useT();
  const navigate = useNavigate();
  const now = useNow();
  if (humans.length === 0) return <p className="muted">{p('No people match.')}</p>;
  return (
    <ul className="team-list">
      {humans.map((h) => {
        const self = h.memberId === meMemberId;
        return (
          <li key={h.memberId} className="team-row">
            <PersonAvatar entry={{ ...h, kind: 'user' }} openLabel={`${p('Profile')}: ${h.name}`} />
            <div className="team-row__main">
              <div className="team-row__title">
                <strong>{h.name}</strong>
                {self && <span className="team-badge">{p('you')}</span>}
                <span className="muted" dir="ltr">
                  @{h.handle}
                </span>
              </div>
              <StatusLine record={h} now={now} />
              {!spectator && typeof h.email === 'string' && h.email && (
                <div className="muted small">{h.email}</div>
              )}
            </div>
            {!self && (
              <button
                type="button"
                className="btn btn--ghost"
                onClick={() => navigate(`/d/${h.memberId}`)}
                aria-label={p('Message {name}', { name: h.name })}
              >
                {p('Message')}
              </button>
            )}
          </li>
        );
      })}
    </ul>
  );
}

function AgentList({ agents, query }: { agents: DirectoryAgent[]; query: string }) {
  const { p } = useT();
  const navigate = useNavigate();
  if (agents.length === 0)
    return <p className="muted">{p('No agents yet. Provision one to get started.')}</p>;
  const returnTo = `/members?tab=agents${query ? `&q=${encodeURIComponent(query)}` : ''}`;
  const open = (a: DirectoryAgent) => navigate(`/agents/${a.id}`, { state: { returnTo } });
  return (
    <ul className="team-list">
      {agents.map((a) => {
        const title = typeof a.title === 'string' ? a.title : '';
        const brief = typeof a.brief === 'string' ? humanizeInternalRefs(a.brief) : '';
        return (
          <li key={a.memberId} className="team-row team-row--link" onClick={() => open(a)}>
            <PersonAvatar entry={{ ...a, kind: 'agent' }} openLabel={`${p('Profile')}: ${a.name}`} />
            <div className="team-row__main">
              <div className="team-row__title">
                <strong>{a.name}</strong>
                <span className="muted" dir="ltr">
                  @{a.handle}
                </span>
                {title && <span className="muted">· {title}</span>}
                <span className="muted small">{a.status ?? ''}</span>
              </div>
              {brief && <div className="team-row__brief muted small">{brief}</div>}
            </div>
            <button
              type="button"
              className="btn btn--ghost"
              disabled={a.canDm !== true}
              onClick={(e) => {
                e.stopPropagation();
                navigate(`/d/${a.memberId}`);
              }}
            >
              {p('DM')}
            </button>
            <button
              type="button"
              className="btn btn--ghost"
              onClick={(e) => {
                e.stopPropagation();
                open(a);
              }}
            >
              {p('Open')}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
