import { useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { Folder, Target } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { humanizeInternalRefs } from '@/conversations/render';
import { useDirectory } from '@/conversations/screens';
import { tasksQuery } from '../board/queries';
import { DEFAULT_COLUMNS } from '../board/rules';
import { useBoardAccess } from '../board/useBoardAccess';
import { goalsQuery } from './queries';
import { goalCards, goalPercent, goalStatusLabel, parentChoices, planRequest } from './rules';
import type { Goal } from './types';
import '../work.css';
import '../board/board.css';
import './goals.css';
import { LearnButton } from '@/work/automation/LearnButton';

const FLASH_MS = 5000;

/** Goals and projects with the progress of their cards. */
export function GoalsPage() {
  const { t, p, locale } = useT();
  // A card's status reads as the board column it sits in; a stage the board does not know shows as it is.
  const cardStatusWord = (status: string) => {
    const column = DEFAULT_COLUMNS.find((c) => c.id === status);
    return column ? p(column.title) : status;
  };
  const client = useQueryClient();
  const access = useBoardAccess();
  const members = useDirectory();
  const goals = useQuery(goalsQuery);
  const tasks = useQuery(tasksQuery).data?.tasks ?? [];
  const [formOpen, setFormOpen] = useState(false);
  const [title, setTitle] = useState('');
  const [detail, setDetail] = useState('');
  const [kind, setKind] = useState<'goal' | 'project'>('goal');
  const [parent, setParent] = useState('');
  const [busy, setBusy] = useState(false);
  const [flash, setFlash] = useState<{ text: string; bad: boolean } | null>(null);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [plan, setPlan] = useState<Goal | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Each message replaces the one shown and restarts the clock, so a new message never vanishes early.
  const show = (text: string, bad = false) => {
    if (timer.current) clearTimeout(timer.current);
    setFlash({ text, bad });
    timer.current = setTimeout(() => setFlash(null), FLASH_MS);
  };
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const all = goals.data?.goals ?? [];
  const listed = all.filter((g) => g.status !== 'archived');
  const byId = new Map(all.map((g) => [g.id, g]));
  const refetch = () => client.invalidateQueries({ queryKey: queryKeys.goals() });

  async function create() {
    const text = title.trim();
    if (!text || busy) return;
    setBusy(true);
    try {
      await api.post('/goals', {
        title: text,
        kind,
        status: 'in_progress',
        ...(detail.trim() ? { bodyMd: detail.trim() } : {}),
        ...(kind === 'goal' && parent ? { parentGoalId: parent } : {}),
      });
      setTitle('');
      setDetail('');
      setParent('');
      setKind('goal');
      setFormOpen(false);
      await refetch();
    } catch (e) {
      show(friendlyError(e), true);
    } finally {
      setBusy(false);
    }
  }

  async function resume(goal: Goal) {
    setBusy(true);
    try {
      await api.patch(`/goals/${encodeURIComponent(goal.id)}`, { status: 'in_progress' });
      show(`Resumed “${goal.title}”.`);
      await refetch();
    } catch (e) {
      show(friendlyError(e), true);
    } finally {
      setBusy(false);
    }
  }

  return (
    <main className="work-page" aria-labelledby="goals-title">
      <header className="work-page__header">
        <h1 id="goals-title">
          <Target size={20} aria-hidden="true" /> {p('Goals')}
        </h1>
        <span className="muted small">{p('{count} active', { count: listed.length })}</span>
        {access.canEdit && (
          <div className="work-page__actions">
            <button
              type="button"
              className="btn btn--primary"
              aria-expanded={formOpen}
              onClick={() => setFormOpen(!formOpen)}
            >
              {p('New goal')}
            </button>
          </div>
        )}
        <LearnButton page="goals" />
      </header>
      <p className={`goals-flash${flash?.bad ? ' goals-flash--bad' : ''}`} role="status">
        {flash?.text}
      </p>
      {formOpen && (
        <form
          className="goals-form stack"
          onSubmit={(e) => {
            e.preventDefault();
            void create();
          }}
        >
          <input
            aria-label={p("What's the objective? e.g. Ship the v2 landing page")}
            placeholder={p("What's the objective? e.g. Ship the v2 landing page")}
            value={title}
            maxLength={200}
            onChange={(e) => setTitle(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                void create();
              }
            }}
          />
          <textarea
            rows={2}
            aria-label={p('Optional detail — context, constraints, what done looks like.')}
            placeholder={p('Optional detail — context, constraints, what done looks like.')}
            value={detail}
            onChange={(e) => setDetail(e.target.value)}
          />
          <div className="work-row">
            <div role="radiogroup" aria-label={t('goals.kindChoice')} className="work-row">
              {(['goal', 'project'] as const).map((k) => (
                <button
                  key={k}
                  type="button"
                  role="radio"
                  aria-checked={kind === k}
                  className={`btn btn--small${kind === k ? ' btn--primary' : ''}`}
                  onClick={() => setKind(k)}
                >
                  {k === 'goal' ? (
                    <Target size={14} aria-hidden="true" />
                  ) : (
                    <Folder size={14} aria-hidden="true" />
                  )}{' '}
                  {t(`goals.kind.${k}`)}
                </button>
              ))}
            </div>
            {kind === 'goal' && (
              <select
                aria-label={p('Nest this goal under a project or parent goal')}
                title={p('Nest this goal under a project or parent goal')}
                value={parent}
                onChange={(e) => setParent(e.target.value)}
              >
                <option value="">{p('No parent (top-level)')}</option>
                {parentChoices(all).map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.kind === 'project'
                      ? p('◇ Project: {title}', { title: c.title })
                      : p('Goal: {title}', { title: c.title })}
                  </option>
                ))}
              </select>
            )}
          </div>
          <div className="work-row">
            <button type="submit" className="btn btn--primary" disabled={!title.trim() || busy}>
              {kind === 'project' ? p('Create project') : p('Create goal')}
            </button>
            <button type="button" className="btn" onClick={() => setFormOpen(false)}>
              {p('Cancel')}
            </button>
          </div>
        </form>
      )}
      {goals.isPending ? (
        <p role="status">{p('Loading…')}</p>
      ) : listed.length === 0 ? (
        <p className="muted">
          {p(
            'No goals yet. Write a clear outcome, ask your bot for small task suggestions, and track the work on the Board.',
          )}
        </p>
      ) : (
        <ul className="work-cards">
          {listed.map((goal) => {
            const parentGoal = goal.parentGoalId ? byId.get(goal.parentGoalId) : undefined;
            const percent = goalPercent(goal);
            const open = expanded.has(goal.id);
            const cards = goalCards(tasks, goal.id);
            const hasCards = goal.taskCounts.total > 0;
            return (
              <li
                key={goal.id}
                className={`work-card goal-card${goal.kind === 'project' ? ' goal-card--project' : ''}`}
                data-goal-id={goal.id}
              >
                <div className="work-row">
                  <button
                    type="button"
                    className="btn btn--small btn--ghost"
                    aria-expanded={open}
                    title={p('Expand tasks')}
                    aria-label={`${p('Expand tasks')}: ${goal.title}`}
                    onClick={() => {
                      const next = new Set(expanded);
                      if (open) next.delete(goal.id);
                      else next.add(goal.id);
                      setExpanded(next);
                    }}
                  >
                    {open ? '▾' : '▸'}
                  </button>
                  {goal.kind === 'project' && <span className="chip">{t('goals.kind.project')}</span>}
                  <h2 className="goal-card__title">{humanizeInternalRefs(goal.title)}</h2>
                </div>
                <p className="small goal-card__facts">
                  {parentGoal &&
                    `${parentGoal.kind === 'project' ? p('in project “{title}”', { title: parentGoal.title }) : p('under “{title}”', { title: parentGoal.title })} · `}
                  {goalStatusLabel(goal.status)}
                  {goal.status === 'parked' &&
                    ` ${p('· no task movement for two weeks — the team has stopped working on it')}`}
                  {hasCards &&
                    ` ${p('· {done}/{total} tasks done', { done: goal.taskCounts.done, total: goal.taskCounts.total })}`}
                </p>
                {percent !== null && (
                  <div
                    className="board-progress goal-card__bar"
                    role="progressbar"
                    aria-valuenow={percent}
                    aria-valuemin={0}
                    aria-valuemax={100}
                    aria-label={goal.title}
                  >
                    <span style={{ inlineSize: `${percent}%` }} />
                  </div>
                )}
                {access.canEdit && (
                  <div className="work-row">
                    {goal.status === 'parked' && (
                      <button
                        type="button"
                        className="btn btn--primary btn--small"
                        disabled={busy}
                        title={p('Put this goal back in progress so the team picks it up again')}
                        onClick={() => void resume(goal)}
                      >
                        {p('Resume')}
                      </button>
                    )}
                    {!hasCards && goal.status !== 'planning' && (
                      <button
                        type="button"
                        className="btn btn--primary btn--small"
                        title={p('Ask my bot for a plan')}
                        onClick={() => setPlan(goal)}
                      >
                        {p('Ask my bot')}
                      </button>
                    )}
                  </div>
                )}
                {open && (
                  <div className="stack stack--tight">
                    {goal.bodyMd && <p className="small">{humanizeInternalRefs(goal.bodyMd)}</p>}
                    {cards.length === 0 ? (
                      <>
                        <p className="muted small">{p('No tasks yet.')}</p>
                        {goal.status !== 'planning' && (
                          <p className="muted small">
                            {p('Ask your bot for a plan, then choose which tasks to track on the Board.')}
                          </p>
                        )}
                      </>
                    ) : (
                      <ul className="task-list small">
                        {cards.map((card) => (
                          <li key={card.id}>
                            <Link to={`/board?task=${encodeURIComponent(card.id)}`}>
                              {cardStatusWord(card.status)}
                              {card.blockedBy.length > 0 && ' ·blocked'} {humanizeInternalRefs(card.title)} @
                              {members.get(card.assignees[0] ?? '')?.handle ?? 'unknown'}
                            </Link>
                          </li>
                        ))}
                      </ul>
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {plan && (
        <Dialog title={p('Ask my bot for a plan')} sub={plan.title} onClose={() => setPlan(null)}>
          <textarea
            readOnly
            rows={6}
            aria-label={p('Ask my bot for a plan')}
            value={planRequest(plan, locale)}
          />
          <div className="work-row">
            <Link
              className="btn btn--primary"
              to={`/d/${encodeURIComponent(firstBot(members) ?? '')}`}
              state={{ prefill: planRequest(plan, locale) }}
            >
              {p('Ask my bot')}
            </Link>
            <button type="button" className="btn" onClick={() => setPlan(null)}>
              {p('Close')}
            </button>
          </div>
        </Dialog>
      )}
    </main>
  );
}

function firstBot(members: ReturnType<typeof useDirectory>): string | undefined {
  return [...members.values()].find((m) => m.kind === 'agent')?.memberId;
}
