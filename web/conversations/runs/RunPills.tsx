import { useEffect, useState } from 'react';
import { useUiStore } from '@/realtime/uiStore';
import { useRunActivity } from './register';
import { agentLabel, failureReason, phaseText, shownFailures, shownRuns } from './texts';
import './runs.css';

/**
 * Who is working right now (from the whole register, whichever conversation woke them) and whose turn just
 * failed here. Re-renders once a second only while something is shown.
 */
export function RunPills({ conversationId }: { conversationId: string }) {
  const agentRuns = useRunActivity((s) => s.agentRuns);
  const recentFailures = useRunActivity((s) => s.recentFailures);
  const directory = useUiStore((s) => s.directory);
  const [now, setNow] = useState(Date.now);

  const runs = shownRuns(agentRuns, now);
  const failures = shownFailures(recentFailures, conversationId);
  const showing = runs.length + failures.length > 0;
  const hasEntries = Object.keys(agentRuns).length + failures.length > 0;

  useEffect(() => {
    if (!hasEntries) return;
    // The clock may have stood still while nothing was shown; catch up at once, then once a second.
    const first = setTimeout(() => setNow(Date.now()), 0);
    const tick = setInterval(() => setNow(Date.now()), 1000);
    return () => {
      clearTimeout(first);
      clearInterval(tick);
    };
  }, [hasEntries]);

  if (!showing) return null;
  return (
    <div className="run-pills" role="status" aria-live="polite">
      {runs.map(([runId, run]) => {
        const elapsed = Math.max(0, now - run.startedAt);
        return (
          <span className="run-pill" key={runId} data-run-id={runId}>
            <span className="run-pill__dot" aria-hidden="true" />
            <span>
              <strong>{agentLabel(run, directory)}</strong> is {phaseText(run.trigger, elapsed)}
            </span>
            {/* The age changes every second; inside the live region it would be read out each time. */}
            <span className="run-pill__age" aria-hidden="true">
              · {Math.floor(elapsed / 1000)}s
            </span>
          </span>
        );
      })}
      {failures.map((failure) => (
        <span className="run-pill run-pill--failed" key={failure.runId} data-run-id={failure.runId}>
          <span aria-hidden="true">⚠️ </span>
          <span>
            <strong>{agentLabel(failure, directory)}</strong> {failureReason(failure.errors)}
          </span>
        </span>
      ))}
    </div>
  );
}
