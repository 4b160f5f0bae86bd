import { memo } from 'react';
import { useT } from '@/i18n';
import { humanizeInternalRefs } from '@/conversations/render';
import type { DirectoryMember } from '@/conversations/screens';
import { dueText, isOverdue, verificationLabel, verificationTooltip } from './rules';
import type { Task } from './types';

/** What a card asks of its board; one object for the board's whole life, so unchanged cards skip drawing. */
export interface CardActions {
  onOpen: (id: string) => void;
  onKeyMove: (task: Task, key: string) => boolean;
  onDragStart: (task: Task) => void;
  onDragEnd: () => void;
}

interface Props {
  task: Task;
  /** The card's place in its column (from 1) and the column's length: a column draws only its top. */
  index: number;
  total: number;
  fresh: boolean;
  now: number;
  spectator: boolean;
  draggable: boolean;
  dragging: boolean;
  members: Map<string, DirectoryMember>;
  actions: CardActions;
}

// Titles as shown, by locale and raw title: the rewrite compiles patterns per call, and a big board reopened
// would pay it again for every card.
const shownTitles = new Map<string, string>();
const MAX_SHOWN_TITLES = 10_000;

function shownTitle(title: string, locale: string): string {
  const key = `${locale}\u0000${title}`;
  let text = shownTitles.get(key);
  if (text === undefined) {
    if (shownTitles.size >= MAX_SHOWN_TITLES) shownTitles.clear();
    text = humanizeInternalRefs(title);
    shownTitles.set(key, text);
  }
  return text;
}

export function initials(name: string): string {
  return [...name.trim()].slice(0, 1).join('').toUpperCase() || '?';
}

/** Drawn again only when its own props change: a move or a drag redraws the cards it touches, not the board. */
export const TaskCard = memo(function TaskCard(props: Props) {
  const { task, members, now, spectator, actions } = props;
  const { p, locale } = useT();
  const v = task.verification;
  return (
    <li
      className={`board-card${props.fresh ? ' board-card--fresh' : ''}${props.dragging ? ' board-card--dragging' : ''}`}
      data-task-id={task.id}
      aria-posinset={props.index}
      aria-setsize={props.total}
      draggable={props.draggable}
      onDragStart={(e) => {
        e.dataTransfer.setData('text/plain', task.id);
        e.dataTransfer.effectAllowed = 'move';
        actions.onDragStart(task);
      }}
      onDragEnd={actions.onDragEnd}
    >
      <button
        type="button"
        className="board-card__open"
        title={task.id}
        aria-keyshortcuts={
          props.draggable ? 'Alt+ArrowLeft Alt+ArrowRight Alt+ArrowUp Alt+ArrowDown' : undefined
        }
        onClick={() => actions.onOpen(task.id)}
        onKeyDown={(e) => {
          if (!props.draggable || !e.altKey) return;
          if (actions.onKeyMove(task, e.key)) e.preventDefault();
        }}
      >
        <span className="board-card__title">{shownTitle(task.title, locale)}</span>
      </button>
      <div className="board-card__meta">
        {task.blockedBy.length > 0 && (
          <span
            className="chip chip--bad"
            title={p('Blocked by {count} unfinished task(s)', { count: task.blockedBy.length })}
          >
            {p('Blocked')}
          </span>
        )}
        {v && (
          <span
            className={`verdict verdict--${v.verdict === 'pass' ? 'pass' : 'fail'}`}
            title={verificationTooltip(v, spectator)}
          >
            {verificationLabel(v)}
          </span>
        )}
        {task.labels.map((l) => (
          <span key={l} className="chip">
            {l}
          </span>
        ))}
      </div>
      {task.progress > 0 && (
        <div className="board-progress" aria-hidden="true">
          <span style={{ inlineSize: `${task.progress}%` }} />
        </div>
      )}
      <div className="board-card__foot">
        <span className="board-avatars">
          {task.assignees.map((id) => {
            const m = members.get(id);
            return (
              <span
                key={id}
                className={`board-avatar${m?.kind === 'agent' ? ' board-avatar--agent' : ''}`}
                title={m ? `@${m.handle}` : id}
              >
                {initials(m?.name ?? '?')}
              </span>
            );
          })}
        </span>
        {task.dueAt && (
          <span className={`board-due${isOverdue(task, now) ? ' board-due--over' : ''}`}>
            {dueText(task.dueAt, locale)}
          </span>
        )}
        {task.subtaskCount > 0 && (
          <span className="board-count" title={p('Subtasks')}>
            ☰ {task.subtaskCount}
          </span>
        )}
        {task.commentCount > 0 && (
          <span className="board-count" title={p('Comments')}>
            ✎ {task.commentCount}
          </span>
        )}
        {task.linkCount > 0 && (
          <span className="board-count" title={p('Linked tasks')}>
            ⛓ {task.linkCount}
          </span>
        )}
      </div>
    </li>
  );
});
