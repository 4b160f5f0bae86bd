// Resizing a side panel that sits at the end of the line (on the right, or on the left in right-to-left
// pages) by dragging its separator or with the arrow keys. The width lives with the caller.
import { useRef, type HTMLAttributes, type KeyboardEvent, type PointerEvent } from 'react';

export const PANEL_MIN_WIDTH = 280;
export const PANEL_MAX_WIDTH = 720;
const KEY_STEP_PX = 24;

/** +1 when moving the pointer towards the line's start widens the panel (left to right), −1 otherwise. */
function towardsStart(): number {
  return document.documentElement.dir === 'rtl' ? -1 : 1;
}

/** Props for the panel's separator element: drag with the pointer, or focus it and press ← / →. */
export function usePanelResize(
  width: number,
  setWidth: (width: number) => void,
  label: string,
): HTMLAttributes<HTMLDivElement> {
  const drag = useRef<{ x: number; width: number } | null>(null);
  return {
    role: 'separator',
    'aria-orientation': 'vertical',
    'aria-valuenow': width,
    'aria-valuemin': PANEL_MIN_WIDTH,
    'aria-valuemax': PANEL_MAX_WIDTH,
    'aria-label': label,
    tabIndex: 0,
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      drag.current = { x: e.clientX, width };
      e.currentTarget.setPointerCapture(e.pointerId);
    },
    // Moving the separator away from the panel's edge widens it.
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      if (drag.current) setWidth(drag.current.width + towardsStart() * (drag.current.x - e.clientX));
    },
    onPointerUp: () => {
      drag.current = null;
    },
    onKeyDown: (e: KeyboardEvent<HTMLDivElement>) => {
      if (e.key === 'ArrowLeft') setWidth(width + towardsStart() * KEY_STEP_PX);
      else if (e.key === 'ArrowRight') setWidth(width - towardsStart() * KEY_STEP_PX);
      else return;
      e.preventDefault();
    },
  };
}
