import { useQuery } from '@tanstack/react-query';
import { Link, useLocation, useNavigate, useParams } from 'react-router-dom';
import { ArrowLeft } from 'lucide-react';
import { meQuery } from '@/api/me';
import { humanizeInternalRefs } from '@/conversations/render';
import { useT } from '@/i18n';
import { botAccess, linkedBotsQuery } from '../queries';
import { BotPolicyControl } from './BotPolicyControl';
import { agentQuery } from './queries';
import { RecentRuns } from './RecentRuns';
import '../work.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** Where "Back to agents" leads: the member list the user came from, else its agents tab. */
export function backTarget(from: unknown): string {
  if (typeof from === 'string' && (from === '/members' || from.startsWith('/members?'))) return from;
  return '/members?tab=agents';
}

/** One agent: who it is, where it sits, its owner's policy and what it did lately. */
export function AgentPage() {
  const { p } = useT();
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const location = useLocation();
  const access = botAccess(useQuery(meQuery).data);
  const detail = useQuery(agentQuery(id));
  const bots = useQuery({
    ...linkedBotsQuery(access.userId, access.workspaceId),
    enabled: Boolean(access.workspaceId),
  });

  if (detail.isPending) return <main className="work-page">{p('Loading…')}</main>;
  if (detail.isError || !detail.data) {
    return (
      <main className="work-page">
        <p role="alert">{p('Could not load this bot.')}</p>
        <button type="button" className="btn" onClick={() => void detail.refetch()}>
          {p('Retry')}
        </button>
      </main>
    );
  }
  const { agent, channels, recentRuns } = detail.data;
  const linked = bots.data?.items.find((b) => b.agentId === agent.id);
  const canChat =
    Boolean(linked) && !linked?.stale && (linked?.canDm ?? linked?.ownerIsMe) && !access.spectator;
  const editable = Boolean(linked?.ownerIsMe) && access.canWrite;
  const state = location.state as { from?: unknown } | null;

  return (
    <main className="work-page agent-page" aria-labelledby="agent-title">
      <header className="work-page__header">
        <button type="button" className="btn" onClick={() => navigate(backTarget(state?.from))}>
          <ArrowLeft size={16} aria-hidden="true" className="flip-rtl" /> {p('Back to agents')}
        </button>
        <LearnButton page="agent" />
      </header>
      <section className="agent-page__identity">
        <span className="agent-page__avatar" style={{ background: agent.avatarColor }} aria-hidden="true">
          {agent.name.slice(0, 1).toUpperCase()}
        </span>
        <div>
          <h1 id="agent-title" dir="auto">
            {agent.name}
          </h1>
          <p className="muted">
            <bdi dir="ltr">@{agent.handle}</bdi> · {agent.status}
          </p>
        </div>
        <span className="work-card__spacer" />
        <div className="work-page__actions">
          {canChat && (
            <Link className="btn" to={`/d/${encodeURIComponent(agent.memberId)}`}>
              {p('Start a conversation')}
            </Link>
          )}
          <Link className="btn" to={`/bots?bot=${encodeURIComponent(agent.id)}`}>
            {p('Bot settings')}
          </Link>
        </div>
      </section>
      {bots.isError && (
        <div className="work-row">
          <p role="alert">{p('Could not load your bots.')}</p>
          <button type="button" className="btn" onClick={() => void bots.refetch()}>
            {p('Retry')}
          </button>
        </div>
      )}
      <section className="agent-page__section" aria-labelledby="agent-brief">
        <h2 id="agent-brief">{p('Brief')}</h2>
        <p className="agent-page__brief" dir="auto">
          {humanizeInternalRefs(agent.brief) || '—'}
        </p>
      </section>
      <section className="agent-page__section" aria-labelledby="agent-channels">
        <h2 id="agent-channels">{p('Channels')}</h2>
        <ul className="agent-page__chips">
          {channels.map((c) => (
            <li key={c.id}>
              <Link className="work-badge work-badge--info" to={`/c/${encodeURIComponent(c.id)}`}>
                #{c.name}
              </Link>
            </li>
          ))}
        </ul>
      </section>
      {agent.configJson && linked && (
        <section className="agent-page__section" aria-labelledby="agent-policy">
          <h2 id="agent-policy">{p('Bot policy')}</h2>
          <BotPolicyControl
            key={JSON.stringify(agent.configJson)}
            agentId={agent.id}
            config={agent.configJson}
            readOnly={!editable}
          />
        </section>
      )}
      <section className="agent-page__section" aria-labelledby="agent-runs">
        <h2 id="agent-runs">{p('Recent runs')}</h2>
        <RecentRuns runs={recentRuns} />
      </section>
    </main>
  );
}
