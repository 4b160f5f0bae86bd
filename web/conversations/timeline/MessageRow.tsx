// One message in the timeline: author header (unless grouped), body, translation, reactions, reply count,
// and the hover toolbar with the actions the viewer may take.
import { memo, useState, type FocusEvent } from 'react';
import { Pin } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { useUiStore, type DirectoryEntry } from '@/realtime/uiStore';
import { TranslationBar, useMessageTranslation } from '@/conversations/translation';
import { authorOf } from './authors';
import { MemberHoverCard } from './MemberHoverCard';
import { MessageBody, messageTime, type HandleTest } from '@/conversations/render';
import { MessageToolbar } from './MessageToolbar';
import { ReactionBar } from './ReactionBar';
import { deleteMessage, editMessage, markUnreadFromHere, toggleReaction, togglePin } from './messageActions';
import { isPlaceholder, type Message } from '@/conversations/messages';
import { SendState } from './SendState';
import { AvatarImage } from './AvatarImage';

export interface MessageRowProps {
  message: Message;
  grouped: boolean;
  meMemberId: string | null;
  inThread: boolean;
  /** In a thread, "Mark unread from here" is offered on the root only. */
  isThreadRoot: boolean;
  spectator: boolean;
  canModerate: boolean;
  canReport: boolean;
  blocked: boolean;
  highlighted: boolean;
  /** The one message of the list reached by Tab; the arrow keys move between messages. */
  tabStop: boolean;
  onFocused(messageId: string): void;
  onOpenThread(messageId: string): void;
  onReport?(messageId: string, label: string): void;
  isAgentHandle: HandleTest;
  isKnownHandle: HandleTest;
  directory: Record<string, DirectoryEntry>;
}

function MessageRowView(props: MessageRowProps) {
  const { message, grouped, meMemberId, inThread, spectator } = props;
  const { p, locale } = useT();
  const openDetails = useUiStore((s) => s.openDetails);
  const [active, setActive] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [editing, setEditing] = useState<{ text: string; error: string | null; saving: boolean } | null>(
    null,
  );
  const translation = useMessageTranslation(message.id, message.bodyMd, locale);

  const own = message.memberId === 'me' || (meMemberId !== null && message.memberId === meMemberId);
  const author = authorOf(message.memberId, props.directory, meMemberId);
  const placeholder = isPlaceholder(message);

  if (props.blocked && !own && !revealed) {
    return (
      <div
        className="message message-blocked"
        data-message-id={message.id}
        tabIndex={props.tabStop ? 0 : -1}
        onFocus={(event) => event.target === event.currentTarget && props.onFocused(message.id)}
      >
        {p('Message from a blocked person')}{' '}
        <button type="button" className="btn--link" onClick={() => setRevealed(true)}>
          {p('Show')}
        </button>
      </div>
    );
  }

  const topLevel = !inThread ? !message.parentId : props.isThreadRoot;
  const rules = {
    spectator,
    inThread,
    own,
    topLevel,
    translatable: !spectator && !message.deletedAt && !own && message.bodyMd.trim() !== '',
    pinned: Boolean(message.pinnedAt),
    canModerate: props.canModerate,
    canReport: props.canReport,
  };

  const save = async () => {
    if (!editing) return;
    if (editing.text === message.bodyMd) {
      setEditing(null);
      return;
    }
    setEditing({ ...editing, saving: true, error: null });
    try {
      await editMessage(message.id, editing.text);
      setEditing(null);
    } catch (error) {
      // The user's words stay in the box so nothing typed is lost; the reason shows beside it.
      setEditing((e) => e && { ...e, saving: false, error: friendlyError(error) });
    }
  };

  const remove = async () => {
    if (!window.confirm(p('Delete this message?'))) return;
    try {
      await deleteMessage(message.id);
    } catch (error) {
      window.alert(p('Delete failed: {message}', { message: friendlyError(error) }));
    }
  };

  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setActive(false);
  };

  const shown =
    translation.state.kind === 'shown' && !translation.state.translation.same ? translation.state : null;
  const at = Date.parse(message.ts);
  const time = Number.isNaN(at) ? '' : messageTime(at, Date.now(), locale);
  const openAuthor = () => author.entry && openDetails(message.memberId);

  return (
    <div
      className={`message${grouped ? ' message-grouped' : ''}${author.isAgent ? ' message-agent' : ''}${
        props.highlighted ? ' message-highlight' : ''
      }${message.sendFailed ? ' message-failed' : ''}`}
      data-message-id={message.id}
      tabIndex={props.tabStop ? 0 : -1}
      role="article"
      aria-label={`${author.name} ${time}`}
      onMouseEnter={() => setActive(true)}
      onMouseLeave={() => setActive(false)}
      onFocus={(event) => {
        setActive(true);
        if (event.target === event.currentTarget) props.onFocused(message.id);
      }}
      onBlur={onBlur}
    >
      {/* First in the row so the keyboard reaches the actions right after the message itself. */}
      {/* A message not stored yet has no id the server knows: it offers no actions until it is. */}
      {active && !editing && !placeholder && (
        <MessageToolbar
          rules={rules}
          translationShown={translation.state.kind === 'shown'}
          handlers={{
            onReact: (emoji) => toggleReaction(message.id, emoji),
            onThread: () => props.onOpenThread(inThread ? (message.parentId ?? message.id) : message.id),
            onTranslate: translation.toggle,
            onUnread: () => markUnreadFromHere(message.id),
            onPin: () => togglePin(message.id),
            onReport: () => props.onReport?.(message.id, `${author.name}'s message`),
            onEdit: () => setEditing({ text: message.bodyMd, error: null, saving: false }),
            onDelete: () => void remove(),
          }}
        />
      )}
      <div className="message-gutter">
        {grouped ? (
          <span className="message-gutter-time">{time}</span>
        ) : (
          <MemberHoverCard entry={author.entry}>
            <button
              type="button"
              className={`avatar${author.isAgent ? ' avatar-agent' : ''}`}
              aria-label={author.name}
              onClick={openAuthor}
              tabIndex={-1}
            >
              <AvatarImage
                url={typeof author.entry?.avatarUrl === 'string' ? author.entry.avatarUrl : null}
                initial={author.name.slice(0, 1).toUpperCase()}
              />
            </button>
          </MemberHoverCard>
        )}
      </div>
      <div className="message-main">
        {!grouped && (
          <div className="message-header">
            <MemberHoverCard entry={author.entry}>
              <button type="button" className="message-author" onClick={openAuthor}>
                {author.name}
              </button>
            </MemberHoverCard>
            {typeof author.entry?.statusEmoji === 'string' && <span>{author.entry.statusEmoji}</span>}
            {author.handle && <span className="muted">@{author.handle}</span>}
            {typeof author.entry?.title === 'string' && author.entry.title && (
              <span className="muted">· {author.entry.title}</span>
            )}
            <time className="muted" dateTime={message.ts}>
              {time}
            </time>
            {message.editedAt && <span className="muted">{p('(edited)')}</span>}
            {message.pinnedAt && <PinnedMark />}
          </div>
        )}
        {grouped && message.pinnedAt && <PinnedMark />}
        {editing ? (
          <div className="message-edit">
            <textarea
              rows={3}
              value={editing.text}
              aria-label={p('Edit')}
              autoFocus
              onChange={(e) => setEditing({ ...editing, text: e.target.value, error: null })}
              onKeyDown={(e) => {
                if (e.key !== 'Escape') return;
                // Cancels the edit only: the thread panel around it must not close as well.
                e.preventDefault();
                setEditing(null);
              }}
            />
            {editing.error && (
              <div className="alert" role="alert">
                {editing.error}
              </div>
            )}
            <div className="message-edit-actions">
              <button
                type="button"
                className="btn btn--primary"
                disabled={editing.saving}
                onClick={() => void save()}
              >
                {p('Save')}
              </button>
              <button type="button" className="btn btn--ghost" onClick={() => setEditing(null)}>
                {p('Cancel')}
              </button>
            </div>
          </div>
        ) : (
          <MessageBody
            body={shown?.translation.text ?? message.bodyMd}
            attachments={message.attachmentsJson}
            isAgentHandle={props.isAgentHandle}
            isKnownHandle={props.isKnownHandle}
            viewerMemberId={meMemberId}
            previews={!spectator}
          />
        )}
        {shown && <span className="muted translated-mark">{shown.target}</span>}
        <TranslationBar
          state={translation.state}
          onShowOriginal={translation.hide}
          onRetry={translation.retry}
        />
        {placeholder && <SendState message={message} />}
        <ReactionBar
          message={message}
          meMemberId={meMemberId}
          readOnly={spectator}
          directory={props.directory}
        />
        {!inThread && (message.replyCount ?? 0) > 0 && (
          <button
            type="button"
            className="reply-count btn--link"
            onClick={() => props.onOpenThread(message.id)}
          >
            {message.replyCount === 1
              ? p('1 reply')
              : p('{count} replies', { count: message.replyCount ?? 0 })}
          </button>
        )}
      </div>
    </div>
  );
}

function PinnedMark() {
  const { p } = useT();
  return (
    <span className="pinned-mark" aria-label={p('Pinned message')} title={p('Pinned message')}>
      <Pin size={12} aria-hidden="true" /> {p('pinned')}
    </span>
  );
}

export const MessageRow = memo(MessageRowView);
