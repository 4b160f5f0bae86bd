import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useSearchParams } from 'react-router-dom';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { useDirectory } from '@/conversations/screens';
import { readBoardLastSeen } from './boardSeen';
import { tasksQuery, stagesQuery } from './queries';
import { CARDS_PER_STEP, ColumnCards, cardWindow } from './ColumnCards';
import { boardColumns, columnCards, draggedCard, movePosition, type Column } from './rules';
import type { CardActions } from './TaskCard';
import { TaskDialog } from './TaskDialog';
import type { Task, TaskList } from './types';
import { useBoardAccess } from './useBoardAccess';
import '../work.css';
import './board.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** The current time, advanced every minute: ages and due dates move on while the board stays open. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The team's board: one column per stage, cards moved by drag and drop or Alt+arrow keys. */
export function BoardPage() {
  const { p } = useT();
  const client = useQueryClient();
  const access = useBoardAccess();
  const members = useDirectory();
  const [params, setParams] = useSearchParams();
  const tasks = useQuery(tasksQuery).data?.tasks;
  const stages = useQuery(stagesQuery).data?.stages;
  const columns = useMemo(() => boardColumns(stages), [stages]);
  // Read once as the page opens, before this visit advances it.
  const [marker] = useState(() =>
    access.workspaceId ? readBoardLastSeen(access.workspaceId, Date.now()) : 0,
  );
  const [showOlder, setShowOlder] = useState(false);
  const [adding, setAdding] = useState<string | null>(null);
  const [title, setTitle] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [announce, setAnnounce] = useState('');
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const now = useMinuteClock();
  // Sorted once per change of the cards, not on every drag-over.
  const shown = useMemo(
    () => new Map(columns.map((c) => [c.id, columnCards(tasks ?? [], c.id, now, showOlder)])),
    [columns, tasks, now, showOlder],
  );
  const [limits, setLimits] = useState<Record<string, number>>({});
  const limitOf = (id: string) => limits[id] ?? CARDS_PER_STEP;
  const reveal = (id: string, atLeast: number) =>
    setLimits((l) => (atLeast <= (l[id] ?? CARDS_PER_STEP) ? l : { ...l, [id]: cardWindow(0, atLeast) }));
  const showMore = useMemo(
    () =>
      Object.fromEntries(
        columns.map((c) => [
          c.id,
          () => setLimits((l) => ({ ...l, [c.id]: cardWindow((l[c.id] ?? CARDS_PER_STEP) + 1, 0) })),
        ]),
      ),
    [columns],
  );

  const openTask = (id: string) => {
    const next = new URLSearchParams(params);
    next.set('task', id);
    setParams(next);
  };
  const closeTask = () => {
    const next = new URLSearchParams(params);
    next.delete('task');
    setParams(next, { replace: true });
  };

  async function move(task: Task, column: Column, index: number) {
    const list = shown.get(column.id)?.cards ?? [];
    const position = movePosition(list, index);
    const key = queryKeys.tasks();
    const data = client.getQueryData<TaskList>(key);
    if (data)
      client.setQueryData<TaskList>(key, {
        tasks: data.tasks.map((t) => (t.id === task.id ? { ...t, status: column.id, position } : t)),
      });
    try {
      await api.patch(`/tasks/${encodeURIComponent(task.id)}`, { status: column.id, position });
    } catch (e) {
      setError(p('Move failed: {message}', { message: friendlyError(e) }));
      void client.invalidateQueries({ queryKey: key, exact: true });
    }
  }

  function onDrop(e: React.DragEvent, column: Column) {
    e.preventDefault();
    setOver(null);
    setDragging(null);
    const task = draggedCard(e.dataTransfer.getData('text/plain'), tasks ?? []);
    if (!task) return;
    const targetId = (e.target as HTMLElement).closest<HTMLElement>('[data-task-id]')?.dataset.taskId;
    if (targetId === task.id) return;
    const list = shown.get(column.id)?.cards ?? [];
    // Dropped on the column itself: after its last drawn card, where the reader sees it land.
    const end = Math.min(list.length, limitOf(column.id));
    const index = targetId ? list.findIndex((t) => t.id === targetId) : end;
    void move(task, column, index < 0 ? end : index);
  }

  /** Alt+Left/Right: to the end of the neighbouring column; Alt+Up/Down: one place within the column. */
  function onKeyMove(task: Task, keyName: string): boolean {
    const at = columns.findIndex((c) => c.id === task.status);
    if (at < 0) return false;
    const list = shown.get(task.status)?.cards ?? [];
    const i = list.findIndex((t) => t.id === task.id);
    const rtl = document.documentElement.dir === 'rtl';
    const step = keyName === 'ArrowRight' ? (rtl ? -1 : 1) : keyName === 'ArrowLeft' ? (rtl ? 1 : -1) : 0;
    let target: Column | undefined;
    let index: number;
    if (step !== 0) {
      target = columns[at + step];
      if (!target) return true;
      index = shown.get(target.id)?.cards.length ?? 0;
    } else if (keyName === 'ArrowUp' && i > 0) {
      target = columns[at];
      index = i - 1;
    } else if (keyName === 'ArrowDown' && i >= 0 && i < list.length - 1) {
      target = columns[at];
      index = i + 2;
    } else {
      return keyName === 'ArrowUp' || keyName === 'ArrowDown';
    }
    void move(task, target!, index);
    reveal(target!.id, index + 1);
    setAnnounce(`${p('Move')}: ${task.title} → ${p(target!.title)} (${index + (step !== 0 ? 1 : 0)})`);
    requestAnimationFrame(() =>
      document.querySelector<HTMLElement>(`[data-task-id="${task.id}"] .board-card__open`)?.focus(),
    );
    return true;
  }

  async function addCard(status: string) {
    const text = title.trim();
    if (!text || busy) return;
    setBusy(true);
    try {
      // The card appears by its event; nothing is fetched back.
      await api.post('/tasks', { title: text, status, assignees: access.memberId ? [access.memberId] : [] });
      setTitle('');
      setAdding(null);
    } catch (e) {
      setError(p('Create failed: {message}', { message: friendlyError(e) }));
    } finally {
      setBusy(false);
    }
  }

  // The cards hold one set of actions for the board's life; each call reaches this render's state.
  const latest = useRef({ openTask, onKeyMove });
  useLayoutEffect(() => {
    latest.current = { openTask, onKeyMove };
  });
  const actions = useMemo<CardActions>(
    () => ({
      onOpen: (id) => latest.current.openTask(id),
      onKeyMove: (task, keyName) => latest.current.onKeyMove(task, keyName),
      onDragStart: (task) => setDragging(task.id),
      onDragEnd: () => {
        setDragging(null);
        setOver(null);
      },
    }),
    [],
  );

  const openId = params.get('task');
  return (
    <main className="work-page board-page" aria-labelledby="board-title">
      <header className="work-page__header">
        <h1 id="board-title">
          <span aria-hidden="true">◈</span> {p('Board')}
        </h1>
        <p className="muted small">{p('One board per workspace · drag cards between columns')}</p>
        <LearnButton page="board" />
      </header>
      {error && (
        <div onClick={() => setError(null)}>
          <Alert>{error}</Alert>
        </div>
      )}
      <p className="sr-only" aria-live="polite">
        {announce}
      </p>
      <div className="board-columns">
        {columns.map((column) => {
          const { cards, older } = shown.get(column.id) ?? { cards: [], older: 0 };
          const headingId = `board-col-${column.id}`;
          return (
            <section
              key={column.id}
              className={`board-column${over === column.id ? ' board-column--over' : ''}`}
              aria-labelledby={headingId}
              data-column={column.id}
              onDragOver={(e) => {
                if (!access.canEdit || !dragging) return;
                e.preventDefault();
                e.dataTransfer.dropEffect = 'move';
                if (over !== column.id) setOver(column.id);
              }}
              onDragLeave={(e) => {
                if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver(null);
              }}
              onDrop={(e) => (access.canEdit ? onDrop(e, column) : undefined)}
            >
              <header className="board-column__head">
                <h2 id={headingId}>
                  <span aria-hidden="true">{column.glyph}</span> {p(column.title)}{' '}
                  <span className="muted board-column__count">{cards.length}</span>
                </h2>
                {column.id === 'done' && (older > 0 || showOlder) && (
                  <button
                    type="button"
                    className="btn btn--small btn--ghost"
                    onClick={() => setShowOlder(!showOlder)}
                  >
                    {showOlder ? 'hide older' : `+${older} older`}
                  </button>
                )}
                {access.canEdit && (
                  <button
                    type="button"
                    className="btn btn--small btn--ghost"
                    title={p('Add task')}
                    aria-label={`${p('Add task')} · ${p(column.title)}`}
                    onClick={() => setAdding(column.id)}
                  >
                    +
                  </button>
                )}
              </header>
              {adding === column.id && (
                <div className="board-add">
                  <input
                    autoFocus
                    aria-label={p('Task title…')}
                    placeholder={p('Task title…')}
                    value={title}
                    maxLength={200}
                    onChange={(e) => setTitle(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') void addCard(column.id);
                      if (e.key === 'Escape') setAdding(null);
                    }}
                  />
                  <div className="work-row">
                    <button type="button" className="btn btn--small" onClick={() => setAdding(null)}>
                      {p('Cancel')}
                    </button>
                    <button
                      type="button"
                      className="btn btn--small btn--primary"
                      disabled={!title.trim() || busy}
                      onClick={() => void addCard(column.id)}
                    >
                      {p('Add')}
                    </button>
                  </div>
                </div>
              )}
              <ColumnCards
                cards={cards}
                limit={limitOf(column.id)}
                onMore={showMore[column.id]}
                headingId={headingId}
                marker={marker}
                now={now}
                spectator={access.spectator}
                draggable={access.canEdit}
                dragging={dragging}
                members={members}
                actions={actions}
              />
              {access.canEdit && adding !== column.id && (
                <button
                  type="button"
                  className="btn btn--small btn--ghost board-column__foot"
                  onClick={() => setAdding(column.id)}
                >
                  {p('add task')}
                </button>
              )}
            </section>
          );
        })}
      </div>
      {openId && <TaskDialog key={openId} taskId={openId} onClose={closeTask} />}
    </main>
  );
}
