// The virtualised timeline of one message list, newest at the bottom. The virtualiser only measures and
// positions rows; when to follow the bottom, hold position on older pages and centre a jump target is
// decided here.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { useQuery } from '@tanstack/react-query';
import { meQuery } from '@/api/me';
import { useT } from '@/i18n';
import { useBlockList } from './blocks';
import { dayLabel } from '@/conversations/render';
import { MessageRow } from './MessageRow';
import { useHandleMatchers } from './handleMatchers';
import { useUiStore } from '@/realtime/uiStore';
import { buildTimelineRows, countNewMessages } from './rows';
import { useRowFocus } from './rowFocus';
import type { TimelineRow } from './types';
import './timeline.css';
import type { Message } from '@/conversations/messages';

export interface TimelineJump {
  id: string;
  /** A new number asks for a new jump; the same one is never repeated. */
  request: number;
}

export interface TimelineProps {
  messages: readonly Message[];
  meMemberId: string | null;
  onOpenThread(messageId: string): void;
  inThread?: boolean;
  /** The thread root in a thread timeline (it alone offers "Mark unread from here"). */
  threadRootId?: string | null;
  canModerate?: boolean;
  onLoadOlder?(): void;
  hasOlder?: boolean;
  isLoadingOlder?: boolean;
  readUpToId?: string | null;
  onReadUpToChange?(messageId: string): void;
  jumpRequest?: TimelineJump | null;
  highlightId?: string | null;
  /** The list is a window around a jump target and newer messages exist on the server. */
  hasLater?: boolean;
  /** Brings the newest page back after a jump window (shown as "Jump to latest" while `hasLater`). */
  onJumpToLatest?(): void;
  onReport?(messageId: string, label: string): void;
  /** Accessible name of the scrolling region. */
  label?: string;
}

const ESTIMATED_ROW_PX = 60;
const OVERSCAN_ROWS = 12;
const STICK_WITHIN_PX = 100;
const LOAD_OLDER_WITHIN_PX = 240;
const NEW_BUTTON_BEYOND_PX = 160;
const SETTLE_FRAMES = 12;

function distanceFromBottom(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

/** As many rows as `range` shows, ending with the last one. */
function atEnd(range: Range): Range {
  const shown = range.endIndex - range.startIndex + 1;
  return { ...range, startIndex: Math.max(0, range.count - shown), endIndex: range.count - 1 };
}

function isOwn(message: Message | undefined, meMemberId: string | null): boolean {
  return Boolean(message && (message.memberId === 'me' || (meMemberId && message.memberId === meMemberId)));
}

export function Timeline(props: TimelineProps) {
  const { messages, meMemberId, readUpToId = null, jumpRequest = null } = props;
  const { p, locale } = useT();
  const me = useQuery(meQuery).data ?? null;
  const spectator = Boolean(me?.spectator);
  const blocks = useBlockList(me?.workspaceId);
  const directory = useUiStore((s) => s.directory);
  const handleMatchers = useHandleMatchers(directory);
  const scrollRef = useRef<HTMLDivElement>(null);

  const rows = useMemo(() => {
    const now = Date.now();
    return buildTimelineRows(messages, readUpToId, (ts) => dayLabel(Date.parse(ts), now, locale));
  }, [messages, readUpToId, locale]);
  const newCount = useMemo(() => countNewMessages(messages, readUpToId), [messages, readUpToId]);

  const stick = useRef(true);
  // True from mount until the view first scrolls: the only time the scroll position lags the rows to show.
  const opening = useRef(true);
  const initialised = useRef(false);
  const previousCount = useRef(0);
  const previousFirstId = useRef<string | null>(null);
  const handledJump = useRef<number | null>(null);
  const [farFromBottom, setFarFromBottom] = useState(false);

  // Rows are memoised: handing them the screen's callbacks, which are new on every render of the screen,
  // would draw every row again each time a page arrives. They get stable functions that call the latest.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  const openThread = useCallback((messageId: string) => latest.current.onOpenThread(messageId), []);
  const report = useCallback(
    (messageId: string, label: string) => latest.current.onReport?.(messageId, label),
    [],
  );

  const jumpPending = jumpRequest !== null && jumpRequest.request !== handledJump.current;

  // The virtualiser hands back fresh functions on every render; nothing here memoises them. It places the
  // rows and sizes the list itself, so scrolling and measuring draw nothing again until other rows come
  // into range.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ESTIMATED_ROW_PX,
    overscan: OVERSCAN_ROWS,
    getItemKey: (index) => rows[index]?.id ?? index,
    directDomUpdates: true,
    // On opening, while the view follows the newest message, the rows drawn are the last ones before the
    // scroll position has caught up: it is still at the top for a frame, and the oldest rows of the page
    // would be built only to be thrown away. Once the view has scrolled, the rows drawn are the ones in
    // view (a jump's target in a short window sits near the bottom without being among the last rows).
    rangeExtractor: (range) =>
      defaultRangeExtractor(
        opening.current && stick.current && !jumpPending && range.count > 0 ? atEnd(range) : range,
      ),
    onChange: (instance) => loadIfShort(instance.getTotalSize(), instance.scrollRect?.height ?? 0),
  });

  const rowIndexOf = useCallback((id: string) => rows.findIndex((r) => r.id === id), [rows]);
  const rowFocus = useRowFocus(rows, virtualizer, () => scrollRef.current);

  const jumpToLatest = useCallback(() => {
    stick.current = true;
    if (rows.length > 0) virtualizer.scrollToIndex(rows.length - 1, { align: 'end' });
    const el = scrollRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [rows.length, virtualizer]);

  // Rows measured after the first paint grow the list; keep following the end for a few frames so the
  // view does not settle short of the newest message. One loop at a time: a flood of messages restarts
  // its count instead of stacking loops that each force a layout every frame.
  const settleFrames = useRef(0);
  const settling = useRef(false);
  const settleAtBottom = useCallback(() => {
    settleFrames.current = 0;
    if (settling.current) return;
    settling.current = true;
    const step = () => {
      if (!stick.current || settleFrames.current >= SETTLE_FRAMES) {
        settling.current = false;
        return;
      }
      settleFrames.current += 1;
      const el = scrollRef.current;
      if (el) el.scrollTop = el.scrollHeight;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }, []);

  useLayoutEffect(() => {
    const count = messages.length;
    const firstId = messages[0]?.id ?? null;
    const grew = count > previousCount.current;
    const wasFirst = previousFirstId.current;

    if (!initialised.current) {
      if (count > 0 && !jumpPending) {
        initialised.current = true;
        jumpToLatest();
        settleAtBottom();
      }
    } else if (grew && wasFirst !== null && firstId !== wasFirst) {
      // Older messages came in above: keep the message that was first where the reader left it.
      stick.current = false;
      const index = rowIndexOf(wasFirst);
      if (index >= 0) virtualizer.scrollToIndex(index, { align: 'start' });
    } else if (grew) {
      const newest = messages[count - 1];
      if (isOwn(newest, meMemberId)) {
        jumpToLatest();
        settleAtBottom();
        if (newest) props.onReadUpToChange?.(newest.id);
      } else if (stick.current) {
        jumpToLatest();
        settleAtBottom();
      }
    }
    previousCount.current = count;
    previousFirstId.current = firstId;
    // Only a change of the list itself moves the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [messages]);

  // "Jump to latest" asked for the newest page; once it replaced the jump window, the view goes to the
  // end and follows it again, and everything up to the newest message counts as read.
  const wantLatest = useRef(false);
  const hasLater = props.hasLater === true;
  useLayoutEffect(() => {
    if (!wantLatest.current || hasLater) return;
    wantLatest.current = false;
    jumpToLatest();
    settleAtBottom();
    const newest = [...messages].reverse().find((m) => !m.deletedAt);
    if (newest) latest.current.onReadUpToChange?.(newest.id);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [hasLater, messages]);
  const askLatest = () => {
    wantLatest.current = true;
    stick.current = true;
    props.onJumpToLatest?.();
  };

  useLayoutEffect(() => {
    if (!jumpRequest || jumpRequest.request === handledJump.current) return;
    const index = rowIndexOf(jumpRequest.id);
    if (index < 0) return;
    handledJump.current = jumpRequest.request;
    opening.current = false;
    initialised.current = true;
    stick.current = false;
    virtualizer.scrollToIndex(index, { align: 'center' });
  }, [jumpRequest, rowIndexOf, virtualizer]);

  const onScroll = () => {
    const el = scrollRef.current;
    if (!el) return;
    opening.current = false;
    const fromBottom = distanceFromBottom(el);
    stick.current = fromBottom < STICK_WITHIN_PX;
    setFarFromBottom(fromBottom > NEW_BUTTON_BEYOND_PX);
    if (el.scrollTop < LOAD_OLDER_WITHIN_PX && props.hasOlder && !props.isLoadingOlder) props.onLoadOlder?.();
  };

  // A short list that cannot scroll still needs its older page once the first one is in. Asked when the
  // list or its measured height changes; the page's layout is read only when the rows may fit in the view,
  // as reading it on every scroll frame forced a layout in each one.
  function loadIfShort(totalSize: number, viewHeight: number) {
    const el = scrollRef.current;
    const current = latest.current;
    if (!el || !initialised.current || !current.hasOlder || current.isLoadingOlder) return;
    if (viewHeight > 0 && totalSize > viewHeight) return;
    if (el.scrollHeight <= el.clientHeight) current.onLoadOlder?.();
  }
  useEffect(() => {
    loadIfShort(virtualizer.getTotalSize(), virtualizer.scrollRect?.height ?? 0);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rows.length, props.hasOlder, props.isLoadingOlder]);

  const showNewButton = newCount > 0 && farFromBottom;
  const jumpToNew = () => {
    jumpToLatest();
    const newest = [...messages].reverse().find((m) => !m.deletedAt);
    if (newest) props.onReadUpToChange?.(newest.id);
  };

  const items = virtualizer.getVirtualItems();
  return (
    <div className="timeline">
      <div
        ref={scrollRef}
        className="timeline-scroll"
        onScroll={onScroll}
        tabIndex={0}
        role="region"
        aria-label={props.label ?? p('Messages')}
      >
        {props.isLoadingOlder && (
          <div className="timeline-loading" role="status">
            {p('Loading earlier messages…')}
          </div>
        )}
        <div className="timeline-rows" ref={virtualizer.containerRef} onKeyDown={rowFocus.onKeyDown}>
          {items.map((item) => {
            const row = rows[item.index] as TimelineRow;
            return (
              <div
                key={item.key}
                data-index={item.index}
                ref={virtualizer.measureElement}
                className="timeline-row"
              >
                {row.kind === 'date' ? (
                  <div className="day-divider" role="separator" aria-label={row.label}>
                    <span>{row.label}</span>
                  </div>
                ) : row.kind === 'new' ? (
                  <div className="new-divider" role="separator" aria-label={p('New messages')}>
                    <span>{p('New messages')}</span>
                  </div>
                ) : (
                  <MessageRow
                    message={row.message}
                    grouped={row.grouped}
                    meMemberId={meMemberId}
                    inThread={Boolean(props.inThread)}
                    isThreadRoot={row.message.id === props.threadRootId}
                    spectator={spectator}
                    canModerate={Boolean(props.canModerate)}
                    canReport={blocks.available && Boolean(props.onReport)}
                    blocked={blocks.available && blocks.blocked.has(row.message.memberId)}
                    highlighted={row.message.id === props.highlightId}
                    tabStop={row.message.id === rowFocus.tabStopId}
                    onFocused={rowFocus.onRowFocused}
                    onOpenThread={openThread}
                    onReport={report}
                    isAgentHandle={handleMatchers.isAgentHandle}
                    isKnownHandle={handleMatchers.isKnownHandle}
                    directory={directory}
                  />
                )}
              </div>
            );
          })}
        </div>
      </div>
      {showNewButton && (
        <button
          type="button"
          className="timeline-jump"
          aria-label={
            newCount === 1
              ? p('Jump to 1 new message')
              : p('Jump to {count} new messages', { count: newCount })
          }
          onClick={jumpToNew}
        >
          {newCount === 1 ? p('1 new message') : p('{count} new messages', { count: newCount })}
        </button>
      )}
      {props.hasLater && !showNewButton && (
        <button type="button" className="timeline-jump" onClick={askLatest}>
          {p('Jump to latest')}
        </button>
      )}
    </div>
  );
}
