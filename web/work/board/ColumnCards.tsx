import { useEffect, useRef } from 'react';
import { useT } from '@/i18n';
import type { DirectoryMember } from '@/conversations/screens';
import { isFresh } from './rules';
import { TaskCard, type CardActions } from './TaskCard';
import type { Task } from './types';

/** How many more cards a column draws each time its end comes near. */
export const CARDS_PER_STEP = 20;

/** The count a column draws: a whole number of steps, never fewer than one step nor than `atLeast`. */
export function cardWindow(current: number, atLeast: number): number {
  const wanted = Math.max(current, atLeast, CARDS_PER_STEP);
  return Math.ceil(wanted / CARDS_PER_STEP) * CARDS_PER_STEP;
}

interface Props {
  cards: Task[];
  /** How many of `cards` are drawn; the rest come in steps as the column's end scrolls near. */
  limit: number;
  onMore: () => void;
  headingId: string;
  marker: number;
  now: number;
  spectator: boolean;
  draggable: boolean;
  dragging: string | null;
  members: Map<string, DirectoryMember>;
  actions: CardActions;
}

/**
 * A column's cards, drawn in steps: a big board opens with the top of each column and draws more as the
 * reader scrolls (or presses "Show more"), so opening and dragging never lay out thousands of cards.
 */
export function ColumnCards(props: Props) {
  const { cards, limit, onMore } = props;
  const { t } = useT();
  const more = useRef<HTMLButtonElement>(null);
  const drawn = cards.slice(0, limit);
  const hidden = cards.length - drawn.length;

  useEffect(() => {
    const target = more.current;
    if (!target || typeof IntersectionObserver === 'undefined') return;
    // A new observer per step reports at once whether the button is still near, so a tall screen fills.
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) onMore();
      },
      { rootMargin: '400px' },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [limit, hidden > 0, onMore]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <>
      <ul className="board-cards" aria-labelledby={props.headingId}>
        {drawn.map((task, i) => (
          <TaskCard
            key={task.id}
            task={task}
            index={i + 1}
            total={cards.length}
            fresh={isFresh(task, props.marker)}
            now={props.now}
            spectator={props.spectator}
            draggable={props.draggable}
            dragging={props.dragging === task.id}
            members={props.members}
            actions={props.actions}
          />
        ))}
      </ul>
      {hidden > 0 && (
        <button
          ref={more}
          type="button"
          className="btn btn--small btn--ghost board-column__more"
          onClick={onMore}
        >
          {t('ui.showMore')} <span className="muted">({hidden})</span>
        </button>
      )}
    </>
  );
}
