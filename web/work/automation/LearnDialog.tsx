import { useState } from 'react';
import { X } from 'lucide-react';
import { Dialog } from '@/ui/Dialog';
import { LESSONS, type LessonKey } from './lessons';
import { ApprovalPractice, BoardPractice } from './Demos';
import { PracticeControl } from './PracticeControl';
import { useAutomationText } from './useText';

const STEPS = 3;

/** A page's lesson in three steps: what it is for, an example, and a safe practice. */
export function LearnDialog({ page, onClose }: { page: LessonKey; onClose: () => void }) {
  const tx = useAutomationText();
  const lesson = LESSONS[page];
  const [step, setStep] = useState(1);

  let body;
  if (step === 1) {
    body = (
      <>
        <p>{tx(lesson.purpose)}</p>
        <ol className="learn-steps">
          {lesson.steps.map((s) => (
            <li key={s.en}>{tx(s)}</li>
          ))}
        </ol>
      </>
    );
  } else if (step === 2) {
    body = (
      <>
        <h3 className="learn-heading">{tx('example')}</h3>
        <p>{tx(lesson.example)}</p>
        {lesson.prompt && <blockquote className="learn-prompt">{tx(lesson.prompt)}</blockquote>}
        <p className="muted">{tx(lesson.result)}</p>
      </>
    );
  } else {
    body = (
      <>
        <h3 className="learn-heading">{tx('tryHeading')}</h3>
        {lesson.demo === 'approval' ? (
          <ApprovalPractice />
        ) : lesson.demo === 'board' ? (
          <BoardPractice />
        ) : lesson.prompt ? (
          <PracticeControl text={tx(lesson.prompt)} onLeave={onClose} />
        ) : (
          <p>{`${tx(lesson.steps[0])} ${tx(lesson.result)}`}</p>
        )}
      </>
    );
  }

  return (
    <Dialog title={tx(lesson.title)} kicker={`LEARN · ${step} / ${STEPS}`} onClose={onClose}>
      <button
        type="button"
        className="icon-btn dialog__close"
        aria-label={tx('close')}
        title={tx('close')}
        onClick={onClose}
      >
        <X size={16} aria-hidden="true" />
      </button>
      <div className="stack learn-body" dir="auto">
        {body}
      </div>
      <div className="dialog__actions">
        <button type="button" className="btn" disabled={step === 1} onClick={() => setStep(step - 1)}>
          {tx('back')}
        </button>
        {step < STEPS ? (
          <button type="button" className="btn btn--primary" onClick={() => setStep(step + 1)}>
            {tx('next')}
          </button>
        ) : (
          <button type="button" className="btn btn--primary" onClick={onClose}>
            {tx('gotIt')}
          </button>
        )}
      </div>
    </Dialog>
  );
}
