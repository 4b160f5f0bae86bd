// "/reports": the team's admins review what members reported. Everyone else learns only that the page is
// for admins (the server answers them 403 and nothing about whether reports exist).
import { useState, type ReactNode } from 'react';
import { Flag } from 'lucide-react';
import { isApiError } from '@/api/request';
import { formatDateTime, useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import {
  moderationError,
  placeOf,
  profileSummary,
  reasonLabel,
  resolutionPhrase,
  targetLabel,
  type ReportRecord,
} from './model';
import { useReports, useResolveReport, type ReportStatus } from './queries';
import '../team.css';
import './moderation.css';

type Action = 'remove_message' | 'handled' | 'dismiss';

export function ReportsPage() {
  const { p } = useT();
  const [status, setStatus] = useState<ReportStatus>('open');
  const reports = useReports(status);
  const resolve = useResolveReport();
  const [error, setError] = useState('');
  const forbidden = isApiError(reports.error) && reports.error.status === 403;

  const act = (id: string, action: Action) => {
    if (resolve.isPending) return;
    setError('');
    resolve.mutate({ id, action }, { onError: (err) => setError(p(moderationError(err))) });
  };

  return (
    <section className="team-page stack" aria-labelledby="reports-title">
      <header className="team-page__header">
        <h1 id="reports-title">
          <Flag size={20} aria-hidden="true" /> {p('Reports')}
        </h1>
      </header>
      <p className="muted">
        {p(
          'What people in this team reported. Reporters are visible to admins only; the person reported is never told.',
        )}
      </p>
      {forbidden ? (
        <p>{p('Only team admins can review reports.')}</p>
      ) : (
        <>
          <div className="team-tabs" role="tablist" aria-label={p('Report status')}>
            {(['open', 'closed'] as const).map((id) => (
              <button
                key={id}
                type="button"
                role="tab"
                id={`reports-tab-${id}`}
                aria-selected={status === id}
                aria-controls="reports-list"
                className={`team-tab${status === id ? ' team-tab--active' : ''}`}
                onClick={() => setStatus(id)}
              >
                {id === 'open' ? p('Open') : p('Handled')}
              </button>
            ))}
          </div>
          <Alert>{error}</Alert>
          <div id="reports-list" role="tabpanel" aria-labelledby={`reports-tab-${status}`} className="stack">
            {reports.isPending ? (
              <p className="muted" role="status">
                {p('Loading…')}
              </p>
            ) : reports.isError ? (
              <Alert>{p(moderationError(reports.error))}</Alert>
            ) : reports.data.reports.length === 0 ? (
              <p className="muted">
                {status === 'open' ? p('Nothing to review.') : p('Nothing handled yet.')}
              </p>
            ) : (
              <ul className="team-list">
                {reports.data.reports.map((r) => (
                  <li key={r.id}>
                    <ReportCard report={r} busy={resolve.isPending} onAct={(action) => act(r.id, action)} />
                  </li>
                ))}
              </ul>
            )}
          </div>
        </>
      )}
    </section>
  );
}

function ReportCard({
  report,
  busy,
  onAct,
}: {
  report: ReportRecord;
  busy: boolean;
  onAct: (a: Action) => void;
}) {
  const { p, rich, locale } = useT();
  const reason = reasonLabel(report.reason);
  const target = targetLabel(report);
  const place = placeOf(report);
  const isMessage = report.targetKind === 'message';
  const who: Record<string, ReactNode> = {
    reporter: <strong>{report.reporter?.name || p('Someone')}</strong>,
    target: <strong>{'name' in target ? target.name : p(target.phrase)}</strong>,
  };
  const summary = isMessage ? null : profileSummary(report.snapshot);
  const open = report.status === 'open';

  return (
    <article className="moderation-card" aria-label={'phrase' in reason ? p(reason.phrase) : reason.text}>
      <div className="moderation-card__head">
        <strong>{'phrase' in reason ? p(reason.phrase) : reason.text}</strong>
        <time className="small muted" dateTime={report.createdAt}>
          {formatDateTime(report.createdAt, locale)}
        </time>
      </div>
      <p>
        {isMessage
          ? rich('{reporter} reported a message by {target}', who)
          : rich('{reporter} reported the profile of {target}', who)}
        {place && <> {p('in {place}', { place: 'phrase' in place ? p(place.phrase) : place.channel })}</>}
      </p>
      {isMessage && typeof report.snapshot?.text === 'string' && (
        <blockquote className="moderation-quote">{report.snapshot.text || p('(empty)')}</blockquote>
      )}
      {summary && <p className="small">{'text' in summary ? summary.text : p(summary.phrase)}</p>}
      {report.note && <p className="small">“{report.note}”</p>}
      {open ? (
        <div className="moderation-actions">
          {isMessage && (
            <button
              type="button"
              className="btn btn--danger"
              disabled={busy}
              onClick={() => onAct('remove_message')}
            >
              {p('Remove message')}
            </button>
          )}
          <button type="button" className="btn" disabled={busy} onClick={() => onAct('handled')}>
            {p('Mark handled')}
          </button>
          <button type="button" className="btn btn--ghost" disabled={busy} onClick={() => onAct('dismiss')}>
            {p('Dismiss')}
          </button>
        </div>
      ) : (
        <p className="small muted">
          {p(resolutionPhrase(report.resolution))}
          {report.resolvedAt && ` · ${formatDateTime(report.resolvedAt, locale)}`}
        </p>
      )}
    </article>
  );
}
