import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { GraduationCap } from 'lucide-react';
import type { LessonKey } from './lessons';
import { useAutomationText } from './useText';
import './automation.css';

// The lessons and their practice load only when someone opens one.
const LearnDialog = lazy(async () => ({ default: (await import('./LearnDialog')).LearnDialog }));

/** The "Learn" button of a page header; it opens that page's three-step lesson. */
export function LearnButton({ page }: { page: LessonKey }) {
  const tx = useAutomationText();
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const wasOpen = useRef(false);
  // The dialog leaves the page when it closes, so focus is put back on the button by hand.
  useEffect(() => {
    if (wasOpen.current && !open) button.current?.focus();
    wasOpen.current = open;
  }, [open]);

  return (
    <>
      <button
        ref={button}
        type="button"
        className="btn btn--ghost learn-btn"
        aria-label="Learn"
        title={tx('learnTitle')}
        aria-haspopup="dialog"
        onClick={() => setOpen(true)}
      >
        <GraduationCap size={16} aria-hidden="true" /> Learn
      </button>
      {open && (
        <Suspense fallback={null}>
          <LearnDialog page={page} onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
