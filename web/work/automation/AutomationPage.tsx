import { Workflow } from 'lucide-react';
import { LearnButton } from './LearnButton';
import { PracticeControl } from './PracticeControl';
import { TASK_CARDS } from './text';
import { useAutomationText } from './useText';
import '../work.css';
import './automation.css';

/** Ready-made requests a user hands to one of their own bots, to try bot work on something small. */
export function AutomationPage() {
  const tx = useAutomationText();
  return (
    <main className="work-page" aria-labelledby="automation-title">
      <header className="work-page__header">
        <h1 id="automation-title">
          <Workflow size={20} aria-hidden="true" /> {tx('title')}
        </h1>
        <LearnButton page="automation" />
      </header>
      <section className="stack" aria-labelledby="automation-start">
        <h2 id="automation-start" className="automation-heading">
          {tx('heading')}
        </h2>
        <p className="muted" dir="auto">
          {tx('intro')}
        </p>
        <ul className="automation-cards">
          {TASK_CARDS.map((card) => (
            <li
              key={card.id}
              className="automation-card stack"
              dir="auto"
              aria-labelledby={`task-${card.id}`}
            >
              <h3 id={`task-${card.id}`}>{tx(card.title)}</h3>
              <blockquote className="learn-prompt">{tx(card.request)}</blockquote>
              <PracticeControl text={tx(card.request)} />
            </li>
          ))}
        </ul>
      </section>
    </main>
  );
}
