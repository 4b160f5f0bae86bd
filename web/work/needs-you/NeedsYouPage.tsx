import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { AlertTriangle, Inbox } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { isApiError } from '@/api/request';
import { useT } from '@/i18n';
import { showToast } from '@/ui/toast';
import { useBoardAccess } from '../board/useBoardAccess';
import { enKo } from '../enKo';
import { decideApproval, refreshAfterDecision } from '../approvals/queries';
import { APPROVALS_TEXT, decisionErrorText } from '../approvals/text';
import { needsYouQuery, type NeedsYouItem } from './queries';
import { inboxCounts, itemActions, keptItems, kindTag } from './rules';
import '../work.css';
import './needs-you.css';
import { LearnButton } from '@/work/automation/LearnButton';

type Decision = 'approve' | 'deny';

/** Everything in the team that waits on a person, most urgent first, with quick decisions. */
export function NeedsYouPage() {
  const { p, locale } = useT();
  const client = useQueryClient();
  const access = useBoardAccess();
  const query = useQuery(needsYouQuery);
  const items = keptItems(query.data?.items);
  const counts = inboxCounts(items);
  const [prompt, setPrompt] = useState<{ item: NeedsYouItem; decision: Decision } | null>(null);
  const [note, setNote] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');

  async function decide() {
    if (!prompt || running || !access.canEdit) return;
    const { item, decision } = prompt;
    if (item.kind !== 'approval' || !item.targetId) return;
    setRunning(true);
    setError('');
    try {
      await decideApproval(item.targetId, decision, note);
      setPrompt(null);
      setNote('');
      showToast(enKo(locale, APPROVALS_TEXT[decision === 'approve' ? 'approved' : 'denied']));
    } catch (e) {
      const own = isApiError(e) ? decisionErrorText(e.message) : null;
      setError(own ? enKo(locale, APPROVALS_TEXT[own]) : friendlyError(e));
    } finally {
      await refreshAfterDecision(client, 'needs-you');
      setRunning(false);
    }
  }

  return (
    <main className="work-page" aria-labelledby="needs-you-title">
      <header className="work-page__header">
        <h1 id="needs-you-title">
          <Inbox size={20} aria-hidden="true" /> {p('Needs your attention')}
        </h1>
        <span className="muted small">{p('{count} open', { count: counts.total })}</span>
        {counts.critical > 0 && (
          <span className="needs-you__critical small">
            {p('{count} critical', { count: counts.critical })}
          </span>
        )}
        <LearnButton page="needs" />
      </header>
      <p className="muted">
        {p(
          'Approval requests, results ready for review and blocked work collect here. Open an item to decide what happens next.',
        )}
      </p>
      {error && !prompt && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
      {query.isPending ? (
        <p role="status">{p('Loading…')}</p>
      ) : query.isError ? (
        <p className="work-error" role="alert">
          {p('Could not load the inbox.')}
        </p>
      ) : items.length === 0 ? (
        <p className="work-empty">
          {p(
            'You are all caught up. When a bot asks for approval or a Board card is ready for review, it will appear here. Try Learn for an example.',
          )}
        </p>
      ) : (
        <ul className="needs-you" aria-labelledby="needs-you-title">
          {items.map((item) => {
            const { links, buttons } = itemActions(item, access.canEdit);
            return (
              <li key={item.id} className={`needs-you__item work-card needs-you__item--${item.priority}`}>
                <span className="needs-you__icon" aria-hidden="true">
                  {item.priority === 'normal' ? <Inbox size={18} /> : <AlertTriangle size={18} />}
                </span>
                <div className="needs-you__body">
                  <div className="work-row">
                    <span className={`work-badge needs-you__priority--${item.priority}`}>
                      {item.priority}
                    </span>
                    <span className="work-badge">{kindTag(item.kind)}</span>
                  </div>
                  <h2 className="needs-you__title">{item.title}</h2>
                  {item.detail && <p className="muted small">{item.detail}</p>}
                </div>
                <div className="needs-you__actions work-row">
                  {links.map((action) => (
                    <Link key={action} className="btn btn--small" to={item.link}>
                      {p('Open')}
                    </Link>
                  ))}
                  {buttons.map((action) =>
                    action === 'approve' || action === 'deny' ? (
                      <button
                        key={action}
                        type="button"
                        className={`btn btn--small${action === 'deny' ? ' btn--danger' : ' btn--primary'}`}
                        disabled={running}
                        onClick={() => {
                          setError('');
                          setNote('');
                          setPrompt({ item, decision: action });
                        }}
                      >
                        {action === 'approve' ? p('Approve') : p('Deny')}
                      </button>
                    ) : null,
                  )}
                </div>
                {prompt?.item.id === item.id && (
                  <form
                    className="needs-you__prompt stack"
                    onSubmit={(e) => {
                      e.preventDefault();
                      void decide();
                    }}
                  >
                    <label htmlFor={`needs-note-${item.id}`}>{p('Optional note for this decision:')}</label>
                    <textarea
                      id={`needs-note-${item.id}`}
                      rows={2}
                      maxLength={2000}
                      value={note}
                      disabled={running}
                      autoFocus
                      onChange={(e) => setNote(e.target.value)}
                    />
                    <div className="work-row">
                      <button type="submit" className="btn btn--primary btn--small" disabled={running}>
                        {prompt.decision === 'approve' ? p('Approve') : p('Deny')}
                      </button>
                      <button
                        type="button"
                        className="btn btn--small"
                        disabled={running}
                        onClick={() => setPrompt(null)}
                      >
                        {p('Cancel')}
                      </button>
                    </div>
                    {error && (
                      <p className="work-error" role="alert">
                        {error}
                      </p>
                    )}
                  </form>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </main>
  );
}
