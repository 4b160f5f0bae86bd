import { useEffect, useRef, useState } from 'react';
import { useT } from '@/i18n';
import { type AgentRun, nextShown, RUNS_PAGE, runDetail, runTime } from './policy';

const CHIP_TONE: Record<string, string> = { ok: 'ok', failed: 'danger' };

/** The agent's runs, newest first: a page at first, the next page as the end of the list comes into view. */
export function RecentRuns({ runs }: { runs: AgentRun[] }) {
  const { p } = useT();
  const [shown, setShown] = useState(RUNS_PAGE);
  const [seen, setSeen] = useState(runs);
  const box = useRef<HTMLDivElement>(null);
  const sentinel = useRef<HTMLLIElement>(null);
  // A new list starts over at one page.
  if (seen !== runs) {
    setSeen(runs);
    setShown(RUNS_PAGE);
  }
  const more = runs.length - Math.min(shown, runs.length);

  useEffect(() => {
    const target = sentinel.current;
    if (!target || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setShown((n) => nextShown(n, runs.length));
      },
      { root: box.current, rootMargin: '80px' },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [runs.length, more]);

  if (runs.length === 0) return <p className="muted">no runs yet</p>;
  return (
    <div ref={box} className="agent-runs" tabIndex={0} aria-label={p('Recent runs')}>
      <ul>
        {runs.slice(0, shown).map((run) => {
          const detail = runDetail(run);
          return (
            <li key={run.id} className="agent-run" data-run={run.id}>
              <span className={`work-badge work-badge--${CHIP_TONE[run.status] ?? 'plain'}`}>
                {run.status}
              </span>
              <span className="agent-run__trigger">{run.trigger}</span>
              <span
                className={detail.error ? 'agent-run__detail work-error' : 'agent-run__detail'}
                dir="auto"
              >
                {detail.text}
              </span>
              <span className="muted small agent-run__time">{runTime(run)}</span>
            </li>
          );
        })}
        {more > 0 && (
          <li ref={sentinel} className="muted small agent-runs__more">
            scroll for more · {more} older
          </li>
        )}
      </ul>
    </div>
  );
}
