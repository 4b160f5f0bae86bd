import { useEffect, useMemo, useRef } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { queryKeys } from '@/api/queryKeys';
import {
  Composer,
  DropOverlay,
  useFileDrop,
  type ComposerHandle,
  type ComposerPrefill,
} from '@/conversations/composer';
import { sendMessage, type MessageListView } from '@/conversations/messages';
import { RunPills } from '../runs';
import { ThreadPanel } from '@/conversations/thread';
import { notificationPlainText } from '@/conversations/notify';
import { Timeline, useArrivalAnnouncement, useReadMarker } from '@/conversations/timeline';
import { useT } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import type { DirectoryMember } from './directory';
import type { useJumpParam } from './jump';
import { TypingLine } from './TypingLine';
import { openReport } from '@/team/moderation/reportOpener';

interface Props {
  conversationId: string;
  list: MessageListView;
  meMemberId: string;
  directory: Map<string, DirectoryMember>;
  archived: boolean;
  placeholder: string;
  /** The last-read time taken when the conversation was opened, for the "new messages" marker. */
  openedLastRead: string | null | undefined;
  jump: ReturnType<typeof useJumpParam>;
  /** Direct messages show no typing line. */
  showTyping: boolean;
  /** Moderators may delete others' messages in the main timeline. */
  canModerate?: boolean;
  label: string;
  /** A text placed in the composer from elsewhere (a practice request, a suggested greeting), unsent; each
   * new nonce once. */
  prefill?: ComposerPrefill | null;
}

function typing(conversationId: string): void {
  void api.post(`/conversations/${encodeURIComponent(conversationId)}/typing`).catch(() => {});
}

/** Authors missing from a non-empty directory refetch it, once per member id. */
function useUnknownAuthors(list: MessageListView, directory: Map<string, DirectoryMember>) {
  const client = useQueryClient();
  const asked = useRef(new Set<string>());
  useEffect(() => {
    if (directory.size === 0) return;
    const unknown = list.messages
      .map((m) => m.memberId)
      .filter((id) => id !== 'me' && !directory.has(id) && !asked.current.has(id));
    if (unknown.length === 0) return;
    unknown.forEach((id) => asked.current.add(id));
    void client.invalidateQueries({ queryKey: queryKeys.members() });
  }, [client, list.messages, directory]);
}

/** Longest message text read out; the rest is in the timeline. */
const SPOKEN_CHARS = 240;

/** The polite live region that tells a screen-reader user about other members' new messages. */
function ArrivalAnnouncer(props: {
  messages: MessageListView['messages'];
  windowed: boolean;
  meMemberId: string;
  directory: Map<string, DirectoryMember>;
}) {
  const { p } = useT();
  const { directory } = props;
  const text = useArrivalAnnouncement(
    props.messages,
    props.meMemberId,
    props.windowed,
    (m) => {
      const body = notificationPlainText(m.bodyMd).replace(/\s+/g, ' ').trim();
      const files = (m.attachmentsJson ?? []).map((a) => a.name).join(', ');
      const said = [body.length > SPOKEN_CHARS ? `${body.slice(0, SPOKEN_CHARS)}…` : body, files]
        .filter(Boolean)
        .join(' ');
      return `${directory.get(m.memberId)?.name ?? p('Someone')}: ${said}`;
    },
    (count) => p('{count} new messages', { count }),
  );
  return (
    <div className="sr-only" aria-live="polite" aria-atomic="true" data-testid="arrival-announcer">
      {text}
    </div>
  );
}

/** What both conversation screens show under their header: timeline, run pills, typing line, composer, thread. */
export function ConversationBody(props: Props) {
  const { t } = useT();
  const client = useQueryClient();
  const { conversationId, list, jump } = props;
  const [readUpToId, moveReadMarker] = useReadMarker(
    conversationId,
    list.messages,
    props.openedLastRead,
    !list.isLoading,
    props.meMemberId,
  );
  useUnknownAuthors(list, props.directory);
  const threadConvId = useUiStore((s) => s.threadConvId);
  const threadRootId = useUiStore((s) => s.threadRootId);
  const openThread = useUiStore((s) => s.openThread);
  const threadHere = threadConvId === conversationId && threadRootId ? threadRootId : null;
  // Files dropped anywhere on the conversation go to its composer (none while it is archived).
  const composer = useRef<ComposerHandle>(null);
  const drop = useFileDrop(
    useMemo(
      () => (props.archived ? null : (files: File[]) => composer.current?.addFiles(files)),
      [props.archived],
    ),
  );
  const threadRoot = threadHere
    ? (list.messages.find((m) => m.id === threadHere) ??
      (jump.threadRoot?.id === threadHere ? jump.threadRoot : null))
    : null;

  return (
    <div className="conv-layout">
      <div className="conv-body file-drop-host" {...drop.handlers}>
        {drop.dragging && <DropOverlay />}
        <div className="conv-body__timeline">
          <Timeline
            key={conversationId}
            label={props.label}
            messages={list.messages}
            meMemberId={props.meMemberId}
            onOpenThread={(rootId) => {
              jump.clearJump();
              openThread(conversationId, rootId);
            }}
            canModerate={props.canModerate}
            onReport={(id, label) => openReport({ kind: 'message', id, label })}
            onLoadOlder={() => void list.loadOlder().catch(() => {})}
            hasOlder={list.hasOlder}
            isLoadingOlder={list.isLoadingOlder}
            readUpToId={readUpToId}
            onReadUpToChange={moveReadMarker}
            jumpRequest={jump.main}
            highlightId={jump.highlightId}
            hasLater={list.hasLater}
            onJumpToLatest={() => void list.refreshLatest()}
          />
        </div>
        <ArrivalAnnouncer
          messages={list.messages}
          windowed={list.hasLater}
          meMemberId={props.meMemberId}
          directory={props.directory}
        />
        <RunPills conversationId={conversationId} />
        {props.showTyping && (
          <TypingLine
            conversationId={conversationId}
            meMemberId={props.meMemberId}
            directory={props.directory}
          />
        )}
        {props.archived ? (
          <p className="conv-archived" role="note">
            {t('ui.thisChannelIsArchivedItSReadOnlyAnAdminCanUnarchiveItFromTheChannelMenu')}
          </p>
        ) : (
          <div className="conv-composer">
            <Composer
              ref={composer}
              key={conversationId}
              conversationId={conversationId}
              placeholder={props.placeholder}
              prefill={props.prefill}
              onSend={(bodyMd, attachments, clientMessageId) =>
                sendMessage(client, { conversationId, bodyMd, attachments, clientMessageId })
              }
              onTyping={() => typing(conversationId)}
            />
          </div>
        )}
      </div>
      {threadHere && threadRoot && (
        <ThreadPanel
          key={threadHere}
          conversationId={conversationId}
          rootId={threadHere}
          rootMessage={threadRoot}
          meMemberId={props.meMemberId}
          jumpRequest={jump.thread}
          highlightId={jump.highlightId}
          skipRefresh={jump.thread !== null}
        />
      )}
    </div>
  );
}
