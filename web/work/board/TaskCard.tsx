import { useT } from '@/i18n';
import { humanizeInternalRefs } from '@/conversations/render';
import type { DirectoryMember } from '@/conversations/screens';
import { dueText, isOverdue, verificationLabel, verificationTooltip } from './rules';
import type { Task } from './types';

interface Props {
  task: Task;
  fresh: boolean;
  now: number;
  spectator: boolean;
  draggable: boolean;
  dragging: boolean;
  members: Map<string, DirectoryMember>;
  onOpen: (id: string) => void;
  onKeyMove: (task: Task, key: string) => boolean;
  onDragStart: (task: Task) => void;
  onDragEnd: () => void;
}

export function initials(name: string): string {
  return [...name.trim()].slice(0, 1).join('').toUpperCase() || '?';
}

export function TaskCard(props: Props) {
  const { task, members, now, spectator } = props;
  const { p, locale } = useT();
  const v = task.verification;
  return (
    <li
      className={`board-card${props.fresh ? ' board-card--fresh' : ''}${props.dragging ? ' board-card--dragging' : ''}`}
      data-task-id={task.id}
      draggable={props.draggable}
      onDragStart={(e) => {
        e.dataTransfer.setData('text/plain', task.id);
        e.dataTransfer.effectAllowed = 'move';
        props.onDragStart(task);
      }}
      onDragEnd={props.onDragEnd}
    >
      <button
        type="button"
        className="board-card__open"
        title={task.id}
        aria-keyshortcuts={
          props.draggable ? 'Alt+ArrowLeft Alt+ArrowRight Alt+ArrowUp Alt+ArrowDown' : undefined
        }
        onClick={() => props.onOpen(task.id)}
        onKeyDown={(e) => {
          if (!props.draggable || !e.altKey) return;
          if (props.onKeyMove(task, e.key)) e.preventDefault();
        }}
      >
        <span className="board-card__title">{humanizeInternalRefs(task.title)}</span>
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
}
