// Sidebar width rules. The layout is stored as {width, collapsed}; the width survives a collapse so that
// expanding restores it.
import { readJson, writeStorage } from '@/ui/storage';

export const SIDEBAR_KEY = 'bw:sidebar';
export const DEFAULT_WIDTH = 260;
export const MIN_WIDTH = 200;
export const MAX_WIDTH = 420;
const COLLAPSE_AT = 120;
const RAIL_WIDTH = 56;
const MIN_MAIN = 360;

export interface SidebarLayout {
  width: number;
  collapsed: boolean;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function largestWidth(windowWidth: number): number {
  return Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, windowWidth - RAIL_WIDTH - MIN_MAIN));
}

export function shownWidth(layout: SidebarLayout, largest: number): number {
  return layout.collapsed ? 0 : Math.min(layout.width, largest);
}

/** Setting a width: at or below 120 collapses (keeping the restore width), anything else expands to it. */
export function setWidth(
  layout: SidebarLayout,
  w: number,
  largest: number,
  restore = layout.width,
): SidebarLayout {
  if (w <= COLLAPSE_AT) return { width: restore, collapsed: true };
  return { width: clamp(Math.round(w), MIN_WIDTH, largest), collapsed: false };
}

export type SidebarKey = 'ArrowLeft' | 'ArrowRight' | 'Home' | 'End' | 'Enter';

/** Keyboard rules of the resize handle; null means the key is not ours. */
export function keyStep(
  layout: SidebarLayout,
  key: string,
  shift: boolean,
  largest: number,
): SidebarLayout | null {
  const shown = shownWidth(layout, largest);
  const step = shift ? 32 : 16;
  switch (key) {
    case 'ArrowLeft':
      return setWidth(layout, shown <= MIN_WIDTH ? 0 : shown - step, largest);
    case 'ArrowRight':
      return setWidth(layout, layout.collapsed ? MIN_WIDTH : shown + step, largest);
    case 'Home':
      return setWidth(layout, 0, largest);
    case 'End':
      return setWidth(layout, largest, largest);
    case 'Enter':
      return { ...layout, collapsed: !layout.collapsed };
    default:
      return null;
  }
}

export function resetLayout(): SidebarLayout {
  return { width: DEFAULT_WIDTH, collapsed: false };
}

export function parseLayout(raw: unknown): SidebarLayout {
  if (!raw || typeof raw !== 'object') return resetLayout();
  const { width, collapsed } = raw as { width?: unknown; collapsed?: unknown };
  if (typeof width !== 'number' || !Number.isFinite(width)) return resetLayout();
  return { width: clamp(Math.round(width), MIN_WIDTH, MAX_WIDTH), collapsed: collapsed === true };
}

export function readLayout(): SidebarLayout {
  return parseLayout(readJson(SIDEBAR_KEY));
}

export function writeLayout(layout: SidebarLayout): void {
  writeStorage(SIDEBAR_KEY, JSON.stringify(layout));
}
