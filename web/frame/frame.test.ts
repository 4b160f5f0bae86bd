// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appStore } from '@/boot/appStore';
import { installNoticeExpiry } from './notices';
import { activityAge } from './spectator';
import {
  keyStep,
  largestWidth,
  parseLayout,
  readLayout,
  setWidth,
  shownWidth,
  SIDEBAR_KEY,
} from './sidebarLayout';
import { seenUpTo, unseenTaskCount } from '@/work/board/boardSeen';
import { checklistSteps } from './checklist';
import { countKeptNeedsYouItems } from './data';

describe('sidebar width', () => {
  it.each([
    [900, 420],
    [700, 284],
    [600, 200],
    [300, 200],
  ])('a %i px window allows at most %i px', (w, largest) => {
    expect(largestWidth(w)).toBe(largest);
  });

  it('collapses at 120 px or less and restores the width it had before the drag', () => {
    const before = { width: 300, collapsed: false };
    const dragged = setWidth(before, 100, 420, 300);
    expect(dragged).toEqual({ width: 300, collapsed: true });
    expect(shownWidth(dragged, 420)).toBe(0);
    expect(keyStep(dragged, 'Enter', false, 420)).toEqual({ width: 300, collapsed: false });
  });

  it('clamps and rounds widths, and shows no more than the window allows', () => {
    expect(setWidth({ width: 260, collapsed: false }, 150.4, 420)).toEqual({ width: 200, collapsed: false });
    expect(setWidth({ width: 260, collapsed: false }, 999, 420)).toEqual({ width: 420, collapsed: false });
    expect(shownWidth({ width: 400, collapsed: false }, 284)).toBe(284);
  });

  it.each<
    [string, boolean, { width: number; collapsed: boolean }, { width: number; collapsed: boolean } | null]
  >([
    ['ArrowLeft', false, { width: 260, collapsed: false }, { width: 244, collapsed: false }],
    ['ArrowLeft', true, { width: 260, collapsed: false }, { width: 228, collapsed: false }],
    ['ArrowLeft', false, { width: 200, collapsed: false }, { width: 200, collapsed: true }],
    ['ArrowRight', false, { width: 300, collapsed: true }, { width: 200, collapsed: false }],
    ['ArrowRight', true, { width: 260, collapsed: false }, { width: 292, collapsed: false }],
    ['Home', false, { width: 260, collapsed: false }, { width: 260, collapsed: true }],
    ['End', false, { width: 260, collapsed: false }, { width: 420, collapsed: false }],
    ['Enter', false, { width: 260, collapsed: false }, { width: 260, collapsed: true }],
    ['a', false, { width: 260, collapsed: false }, null],
  ])('%s (shift %s) from %j', (key, shift, from, to) => {
    expect(keyStep(from, key, shift, 420)).toEqual(to);
  });

  it('reads stored layouts defensively', () => {
    expect(parseLayout({ width: 900, collapsed: true })).toEqual({ width: 420, collapsed: true });
    expect(parseLayout({ width: 'wide' })).toEqual({ width: 260, collapsed: false });
    localStorage.setItem(SIDEBAR_KEY, '{not json');
    expect(readLayout()).toEqual({ width: 260, collapsed: false });
  });
});

describe('notices', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clear after six seconds, and a second notice gets its full six seconds', () => {
    const uninstall = installNoticeExpiry(appStore, 6000);
    appStore.getState().setNotice('not_found');
    vi.advanceTimersByTime(4000);
    appStore.getState().setNotice('not_found');
    vi.advanceTimersByTime(5999);
    expect(appStore.getState().notice).toBe('not_found');
    vi.advanceTimersByTime(1);
    expect(appStore.getState().notice).toBeNull();
    uninstall();
  });
});

describe('spectator banner age', () => {
  const now = Date.parse('2026-01-10T12:00:00Z');
  it.each([
    [null, null],
    ['2026-01-10T11:00:00Z', null],
    ['2026-01-10T10:00:00Z', '2h'],
    ['2026-01-08T13:00:00Z', '47h'],
    ['2026-01-08T12:00:00Z', '2d'],
  ])('last activity %s → %s', (at, age) => {
    expect(activityAge(at, now)).toBe(age);
  });
});

describe('board badge', () => {
  it('counts only cards changed after the last visit, and a visit catches up with the newest', () => {
    const seen = Date.parse('2026-01-10T12:00:00Z');
    const tasks = [
      { id: 'a', updatedAt: '2026-01-10T11:00:00Z' },
      { id: 'b', updatedAt: '2026-01-10T12:30:00Z' },
      { id: 'c' },
    ];
    expect(unseenTaskCount(tasks, seen)).toBe(1);
    expect(unseenTaskCount(tasks, seenUpTo(tasks, seen))).toBe(0);
  });
});

describe('needs-you badge', () => {
  it('counts only the kinds the inbox keeps', () => {
    const items = [{ kind: 'approval' }, { kind: 'budget' }, { kind: 'mention' }, { kind: 3 }, null, {}];
    expect(countKeptNeedsYouItems(items)).toBe(2);
    expect(countKeptNeedsYouItems(undefined)).toBe(0);
  });
});

describe('first-run checklist', () => {
  it('is done when a second person joined and a person wrote in the first channel', () => {
    expect(checklistSteps({ humans: 1, firstChannelHasHumanMessage: false }).map((s) => s.done)).toEqual([
      false,
      false,
    ]);
    expect(checklistSteps({ humans: 2, firstChannelHasHumanMessage: true }).map((s) => s.done)).toEqual([
      true,
      true,
    ]);
  });
});
