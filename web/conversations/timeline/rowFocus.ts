// Reading history by keyboard: the messages form one tab stop, and the arrow keys, Home and End move between
// them (the feed pattern). Tab from the focused message reaches its actions. Rows are virtualised, so a
// message that is not drawn is scrolled into range first and focused once it is.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { TimelineRow } from './types';

interface Scroller {
  scrollToIndex(index: number, options: { align: 'center' }): void;
}

const STEPS: Record<string, (at: number, last: number) => number> = {
  ArrowUp: (at) => at - 1,
  ArrowDown: (at) => at + 1,
  Home: () => 0,
  End: (_at, last) => last,
};

/** The message a key moves to from `at` among `count` messages, or null when it does not move. */
export function nextMessage(key: string, at: number, count: number): number | null {
  const step = STEPS[key];
  if (!step || count === 0) return null;
  const next = Math.min(Math.max(step(at, count - 1), 0), count - 1);
  return next === at ? null : next;
}

export function useRowFocus(
  rows: readonly TimelineRow[],
  scroller: Scroller,
  root: () => HTMLElement | null,
) {
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const pending = useRef<string | null>(null);

  const messages = rows.flatMap((row, index) =>
    row.kind === 'message' ? [{ id: row.message.id, index }] : [],
  );
  // The tab stop stays on the message last focused while it is loaded, else on the newest.
  const tabStopId =
    focusedId && messages.some((m) => m.id === focusedId) ? focusedId : (messages.at(-1)?.id ?? null);

  const rowElement = (id: string) =>
    root()?.querySelector<HTMLElement>(`.message[data-message-id="${CSS.escape(id)}"]`) ?? null;

  useEffect(() => {
    if (!pending.current) return;
    const element = rowElement(pending.current);
    if (!element) return;
    pending.current = null;
    element.focus();
  });

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    // Keys inside a message's controls or its editor are theirs.
    if (!target.matches('.message[data-message-id]') || event.altKey || event.ctrlKey || event.metaKey)
      return;
    const at = messages.findIndex((m) => m.id === target.dataset.messageId);
    const next = at < 0 ? null : nextMessage(event.key, at, messages.length);
    if (next === null) return;
    event.preventDefault();
    const { id, index } = messages[next] as { id: string; index: number };
    setFocusedId(id);
    const element = rowElement(id);
    if (element) {
      element.focus();
      return;
    }
    pending.current = id;
    scroller.scrollToIndex(index, { align: 'center' });
  };

  const onRowFocused = useCallback((id: string) => setFocusedId(id), []);
  return { tabStopId, onKeyDown, onRowFocused };
}
