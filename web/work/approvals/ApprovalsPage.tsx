import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link, useSearchParams } from 'react-router-dom';
import { ShieldAlert, ShieldCheck } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { showToast } from '@/ui/toast';
import { useDirectory } from '@/conversations/screens';
import { useBoardAccess } from '../board/useBoardAccess';
import { enKo } from '../enKo';
import { approvalsQuery, decideApproval, refreshAfterDecision } from './queries';
import { detailsText, isSensitive, MAX_NOTE, type Approval, type Decision } from './rules';
import { APPROVALS_TEXT, decisionErrorText } from './text';
import '../work.css';
import './approvals.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** Requests bots filed before acting, each with its own draft note; one decision runs at a time. */
export function ApprovalsPage() {
  const { locale } = useT();
  const tr = (key: keyof typeof APPROVALS_TEXT, params?: Record<string, string>) =>
    enKo(locale, APPROVALS_TEXT[key], params);
  const client = useQueryClient();
  const access = useBoardAccess();
  const list = useQuery(approvalsQuery);
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [running, setRunning] = useState<string | null>(null);
  const [failure, setFailure] = useState<{ id: string; text: string } | null>(null);
  const [search] = useSearchParams();
  const focus = search.get('focus');
  const focused = useRef<string | null>(null);
  const approvals = useMemo(() => list.data?.approvals ?? [], [list.data]);

  // Arriving from the inbox: bring the request into view with its note ready.
  useEffect(() => {
    if (!focus || focused.current === focus || !approvals.some((a) => a.id === focus)) return;
    focused.current = focus;
    const note = document.getElementById(`approval-note-${focus}`);
    const row = document.getElementById(`approval-${focus}`);
    row?.scrollIntoView?.({ block: 'center' });
    (note ?? row)?.focus();
  }, [focus, approvals]);

  async function decide(a: Approval, decision: Decision) {
    if (running || !access.canEdit) return;
    setRunning(a.id);
    setFailure(null);
    try {
      await decideApproval(a.id, decision, drafts[a.id] ?? '');
      setDrafts(({ [a.id]: _done, ...rest }) => rest);
      showToast(tr(decision === 'approve' ? 'approved' : 'denied'));
    } catch (e) {
      const own = isApiError(e) ? decisionErrorText(e.message) : null;
      setFailure({ id: a.id, text: own ? tr(own) : friendlyError(e) });
    } finally {
      // A failed decision refreshes too: an expired or decided request must not linger. Drafts stay.
      await refreshAfterDecision(client, 'approvals');
      setRunning(null);
    }
  }

  return (
    <main className="work-page" aria-labelledby="approvals-title">
      <header className="work-page__header">
        <h1 id="approvals-title">
          <ShieldCheck size={20} aria-hidden="true" /> {tr('title')}
        </h1>
        {list.data && (
          <span className="muted small">{tr('waiting', { count: String(approvals.length) })}</span>
        )}
        <LearnButton page="approvals" />
      </header>
      <p className="muted">{tr('intro')}</p>
      <p className="work-error" role="alert">
        {failure && !approvals.some((a) => a.id === failure.id) ? failure.text : ''}
      </p>
      {list.isPending ? (
        <p role="status">{enKo(locale, { en: 'Loading…', ko: '불러오는 중…' })}</p>
      ) : list.isError ? (
        <p className="work-error" role="alert">
          {tr('loadFailed')}
        </p>
      ) : approvals.length === 0 ? (
        <p className="work-empty">{tr('empty')}</p>
      ) : (
        <ul className="approvals" aria-label={tr('title')}>
          {approvals.map((a) => (
            <ApprovalRow
              key={a.id}
              approval={a}
              draft={drafts[a.id] ?? ''}
              onDraft={(text) => setDrafts((d) => ({ ...d, [a.id]: text }))}
              canDecide={access.canEdit}
              spectator={access.spectator}
              busy={running !== null}
              running={running === a.id}
              error={failure?.id === a.id ? failure.text : null}
              onDecide={(decision) => void decide(a, decision)}
              tr={tr}
            />
          ))}
        </ul>
      )}
    </main>
  );
}

interface RowProps {
  approval: Approval;
  draft: string;
  onDraft: (text: string) => void;
  canDecide: boolean;
  spectator: boolean;
  busy: boolean;
  running: boolean;
  error: string | null;
  onDecide: (decision: Decision) => void;
  tr: (key: keyof typeof APPROVALS_TEXT, params?: Record<string, string>) => string;
}

function ApprovalRow({
  approval: a,
  draft,
  onDraft,
  canDecide,
  spectator,
  busy,
  running,
  error,
  onDecide,
  tr,
}: RowProps) {
  const { locale } = useT();
  const directory = useDirectory();
  const agent = [...directory.values()].find((m) => m.kind === 'agent' && m.id === a.agentId);
  const sensitive = a.sensitive ?? isSensitive(a);
  const details = spectator ? null : detailsText(a.payloadJson);
  const when = a.expiresAt
    ? tr('expires', {
        time: new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(
          new Date(a.expiresAt),
        ),
      })
    : tr('noExpiry');
  const titleId = `approval-title-${a.id}`;
  return (
    <li id={`approval-${a.id}`} className="approval work-card" aria-labelledby={titleId} tabIndex={-1}>
      <div className="approval__head">
        <span
          className="approval__avatar"
          style={{ background: agent?.avatarColor ?? undefined }}
          aria-hidden="true"
        >
          {(agent?.name ?? tr('bot')).slice(0, 1).toUpperCase()}
        </span>
        {agent ? (
          <Link to={`/agents/${encodeURIComponent(a.agentId)}`}>@{agent.handle}</Link>
        ) : (
          <span>{tr('bot')}</span>
        )}
        <span className="work-badge work-badge--info">
          {tr('scope')}: {a.scope}
        </span>
        <span className="muted small">{when}</span>
      </div>
      <h2 id={titleId} className="approval__action">
        {a.action}
      </h2>
      {sensitive && (
        <p className="approval__sensitive">
          <ShieldAlert size={16} aria-hidden="true" /> {tr('sensitive')}{' '}
          <Link to="/workspaces">{tr('openWorkspaces')}</Link>
        </p>
      )}
      {details && (
        <details>
          <summary>{tr('details')}</summary>
          <pre className="approval__details">{details}</pre>
        </details>
      )}
      {canDecide && (
        <div className="approval__decide">
          <label htmlFor={`approval-note-${a.id}`}>{tr('note')}</label>
          <textarea
            id={`approval-note-${a.id}`}
            rows={2}
            maxLength={MAX_NOTE}
            value={draft}
            disabled={busy}
            onChange={(e) => onDraft(e.target.value)}
          />
          <div className="work-row">
            {!sensitive && (
              <button
                type="button"
                className="btn btn--primary"
                disabled={busy}
                onClick={() => onDecide('approve')}
              >
                {tr('approve')}
              </button>
            )}
            <button
              type="button"
              className="btn btn--danger"
              disabled={busy}
              onClick={() => onDecide('deny')}
            >
              {tr('deny')}
            </button>
            {running && (
              <span role="status" className="muted small">
                {tr('deciding')}
              </span>
            )}
          </div>
          {error && (
            <p className="work-error" role="alert">
              {error}
            </p>
          )}
        </div>
      )}
    </li>
  );
}
