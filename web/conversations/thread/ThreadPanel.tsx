// The side panel of one thread: its root message, the thread's newest replies and a composer of its own.
import { useCallback, useEffect, useMemo, useRef, type KeyboardEvent } from 'react';
import { X } from 'lucide-react';
import { useT } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import { usePanelResize } from '@/ui/usePanelResize';
import {
  Composer,
  DropOverlay,
  threadDraftScope,
  useFileDrop,
  type ComposerHandle,
} from '@/conversations/composer';
import { Timeline, type TimelineJump } from '@/conversations/timeline';
import { useThreadData } from './threadData';
import './thread.css';
import type { Message } from '@/conversations/messages';
import { openReport } from '@/team/moderation/reportOpener';

export interface ThreadPanelProps {
  conversationId: string;
  rootId: string;
  /** The root as the conversation's list holds it, or the jump's parent message when it is not loaded. */
  rootMessage: Message | null;
  meMemberId: string | null;
  canModerate?: boolean;
  jumpRequest?: TimelineJump | null;
  highlightId?: string | null;
  /** Set when a jump already loaded the thread's window, so opening does not replace it by the newest page. */
  skipRefresh?: boolean;
}

export function ThreadPanel(props: ThreadPanelProps) {
  const { t, p } = useT();
  const width = useUiStore((s) => s.threadWidth);
  const setWidth = useUiStore((s) => s.setThreadWidth);
  const openThread = useUiStore((s) => s.openThread);
  const { replies, send } = useThreadData(props.conversationId, props.rootId, Boolean(props.skipRefresh));
  const separator = usePanelResize(width, setWidth, p('Resize thread panel'));

  // Closing hands focus back to what opened this thread, when focus was in the panel (or fell to the page
  // because the panel went away under it).
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    return () => {
      const active = document.activeElement;
      if (active && active !== document.body && !active.closest('.thread-panel')) return;
      // A toolbar button that opened it may be gone with the hover; its message row is the next best.
      const row = document.querySelector<HTMLElement>(
        `.message[data-message-id="${CSS.escape(props.rootId)}"]`,
      );
      (opener?.isConnected ? opener : row)?.focus();
    };
  }, [props.rootId]);
  const onPanelKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    e.preventDefault();
    openThread(null);
  };

  const messages = useMemo(
    () =>
      props.rootMessage ? [props.rootMessage, ...replies.filter((r) => r.id !== props.rootId)] : replies,
    [props.rootMessage, props.rootId, replies],
  );
  // Files dropped on the thread are attached to the reply being written.
  const composer = useRef<ComposerHandle>(null);
  const drop = useFileDrop(useCallback((files: File[]) => composer.current?.addFiles(files), []));
  const count = replies.filter((r) => !r.deletedAt && r.id !== props.rootId).length;

  return (
    <aside
      className="thread-panel side-panel file-drop-host"
      style={{ width }}
      aria-label={t('ui.thread')}
      onKeyDown={onPanelKey}
      {...drop.handlers}
    >
      {drop.dragging && <DropOverlay />}
      <div className="side-panel__separator" {...separator} />
      <header className="thread-header side-panel__header">
        <h2>{t('ui.thread')}</h2>
        <span className="muted">{count === 1 ? p('1 reply') : p('{count} replies', { count })}</span>
        <button
          type="button"
          className="tool"
          title={t('ui.closeThread')}
          aria-label={t('ui.closeThread')}
          onClick={() => openThread(null)}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <Timeline
        key={`${props.conversationId}:${props.rootId}`}
        messages={messages}
        meMemberId={props.meMemberId}
        inThread
        threadRootId={props.rootId}
        canModerate={props.canModerate}
        onReport={(id, label) => openReport({ kind: 'message', id, label })}
        onOpenThread={() => undefined}
        jumpRequest={props.jumpRequest}
        highlightId={props.highlightId}
        label={t('ui.thread')}
      />
      <Composer
        ref={composer}
        placeholder={t('ui.replyInThread')}
        conversationId={props.conversationId}
        draftScope={threadDraftScope(props.rootId)}
        onSend={send}
        hideHint
      />
    </aside>
  );
}
