// Reporting a message or a person to the team's admins: a reason, an optional note, then thanks. The
// person reported is never told.
import { useId, useState, type FormEvent } from 'react';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert } from '@/ui/Field';
import {
  canSendReport,
  codePoints,
  moderationError,
  NOTE_LIMIT,
  REASON_PHRASES,
  REASONS,
  type Reason,
} from './model';
import { sendReport, type ReportTarget } from './queries';
import { useReportOpener } from './reportOpener';
import './moderation.css';

/** Drawn once by the frame; shows the dialog a timeline or the profile panel asked for. */
export function ReportDialogHost() {
  const target = useReportOpener((s) => s.target);
  const close = useReportOpener((s) => s.close);
  if (!target) return null;
  return <ReportDialog key={`${target.kind}:${target.id}`} target={target} onClose={close} />;
}

export function ReportDialog({ target, onClose }: { target: ReportTarget; onClose: () => void }) {
  const { p } = useT();
  const [reason, setReason] = useState<Reason | null>(null);
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState('');
  const noteId = useId();
  const counterId = useId();
  const length = codePoints(note.trim());
  const over = length > NOTE_LIMIT;

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (busy || !canSendReport(reason, note)) return;
    setBusy(true);
    setError('');
    try {
      await sendReport(target, reason as Reason, note);
      setSent(true);
    } catch (err) {
      setError(p(moderationError(err)));
    } finally {
      setBusy(false);
    }
  }

  if (sent) {
    return (
      <Dialog title={p('Report sent')} onClose={onClose}>
        <p>{p("Thanks. The team's admins will review it. The person you reported isn't told.")}</p>
        <div className="dialog__actions">
          <button type="button" className="btn btn--primary" autoFocus onClick={onClose}>
            {p('Close')}
          </button>
        </div>
      </Dialog>
    );
  }

  return (
    <Dialog title={p('Report {label}', { label: target.label })} closable={!busy} onClose={onClose}>
      <form className="stack" onSubmit={(e) => void submit(e)}>
        <fieldset className="team-fieldset moderation-reasons">
          <legend>{p("What's wrong?")}</legend>
          {REASONS.map((value) => (
            <label key={value} className="moderation-reason">
              <input
                type="radio"
                name="report-reason"
                value={value}
                checked={reason === value}
                onChange={() => setReason(value)}
              />{' '}
              {p(REASON_PHRASES[value])}
            </label>
          ))}
        </fieldset>
        <div className="field">
          <label htmlFor={noteId}>
            {p('More detail')} <span className="muted">{p('(optional)')}</span>
          </label>
          <textarea
            id={noteId}
            className="input"
            rows={3}
            value={note}
            aria-describedby={counterId}
            aria-invalid={over || undefined}
            onChange={(e) => setNote(e.target.value)}
          />
          <div
            id={counterId}
            className={`small moderation-counter${over ? ' moderation-counter--over' : ''}`}
            dir="ltr"
          >
            {length}/{NOTE_LIMIT}
          </div>
        </div>
        <Alert>{error}</Alert>
        <div className="dialog__actions">
          <button type="button" className="btn btn--ghost" disabled={busy} onClick={onClose}>
            {p('Cancel')}
          </button>
          <button type="submit" className="btn btn--primary" disabled={busy || !canSendReport(reason, note)}>
            {busy ? p('Sending…') : p('Send report')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
