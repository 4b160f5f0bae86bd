import { useState } from 'react';
import { useAutomationText } from './useText';

/** A sample approval to decide; nothing reaches the server. */
export function ApprovalPractice() {
  const tx = useAutomationText();
  const [choice, setChoice] = useState<'approved' | 'denied' | null>(null);
  return (
    <div className="learn-demo stack">
      <p className="muted small">{tx('approvalNote')}</p>
      <p className="learn-demo__sample">{tx('approvalSample')}</p>
      <div className="work-row">
        <button type="button" className="btn btn--primary" onClick={() => setChoice('approved')}>
          {tx('approveExample')}
        </button>
        <button type="button" className="btn" onClick={() => setChoice('denied')}>
          {tx('denyExample')}
        </button>
      </div>
      <p role="status" className="small">
        {choice === 'approved' ? tx('exampleApproved') : choice === 'denied' ? tx('exampleDenied') : ''}
      </p>
    </div>
  );
}

const COLUMNS = ['backlog', 'inProgress', 'done'] as const;

/** A sample card to move between columns; the team's board stays as it is. */
export function BoardPractice() {
  const tx = useAutomationText();
  const [column, setColumn] = useState<(typeof COLUMNS)[number]>('backlog');
  return (
    <div className="learn-demo stack">
      <p className="muted small">{tx('boardNote')}</p>
      <p className="learn-demo__sample">{tx('boardCard')}</p>
      <div className="work-row" role="group" aria-label={tx('boardCard')}>
        {COLUMNS.map((c) => (
          <button
            key={c}
            type="button"
            className="btn"
            aria-pressed={column === c}
            onClick={() => setColumn(c)}
          >
            {tx(c)}
          </button>
        ))}
      </div>
      <p role="status" className="small">
        {tx('boardStatus', { status: tx(column) })}
      </p>
    </div>
  );
}
