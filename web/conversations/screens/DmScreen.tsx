import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { BellOff, Bell } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import type { ComposerPrefill } from '@/conversations/composer';
import { dmWith } from '@/conversations/list';
import { useMessageList } from '@/conversations/messages';
import { useMe } from '@/api/me';
import { useConversationList } from '@/conversations/list';
import { useT } from '@/i18n';
import { handoffFor, handoffTaken, takeHandoff } from '@/work/automation/handoff';
import { LearnButton } from '@/work/automation/LearnButton';
import { useUiStore } from '@/realtime/uiStore';
import { presenceOf } from '@/realtime/presence';
import { conversationWrites, createdConversationId, invalidateAfter } from './api';
import { ConversationBody } from './ConversationBody';
import { useDirectory } from './directory';
import { useJumpParam } from './jump';
import { useConversationReads, useOpenedLastRead } from './reads';
import './screens.css';

// One creation per member for the whole page: a list refresh, a remount or a second screen asking again
// while the first answer is on its way must never create a second direct message.
const creating = new Map<string, Promise<string | null>>();

function createDmOnce(memberId: string): Promise<string | null> {
  let pending = creating.get(memberId);
  if (!pending) {
    pending = conversationWrites
      .createDm(memberId)
      .then(createdConversationId)
      .finally(() => creating.delete(memberId));
    creating.set(memberId, pending);
  }
  return pending;
}

/**
 * A practice request handed over in the navigation state: offered to the composer once the conversation is known
 * (never in the public view) and only while its id is new, appended to the draft after a blank line. The
 * composer applies it in its own effect, which runs before this screen's; the id is then marked as taken and the
 * state cleared, so a re-render, a reload or a return to this history entry does not bring it back.
 */
function useLearnHandoff(memberId: string, conversationId: string | null, spectator: boolean) {
  const me = useMe();
  const location = useLocation();
  const navigate = useNavigate();
  const handoff = handoffFor(location.state, {
    userId: me?.user.id ?? '',
    workspaceId: me?.workspaceId ?? '',
    memberId,
  });
  const usable = handoff && conversationId && !spectator ? handoff : null;
  const id = usable?.id;
  const text = usable?.text;
  const prefill = useMemo<ComposerPrefill | null>(
    () =>
      id && text !== undefined && !handoffTaken(id)
        ? { text, nonce: id, append: true, separator: '\n\n' }
        : null,
    [id, text],
  );
  useEffect(() => {
    if (!id) return;
    takeHandoff(id);
    navigate(`${location.pathname}${location.search}`, { replace: true, state: null });
  }, [id, navigate, location.pathname, location.search]);
  return prefill;
}

export function DmScreen() {
  const { memberId = '' } = useParams();
  return <DmView key={memberId} memberId={memberId} />;
}

function DmView({ memberId }: { memberId: string }) {
  const { t, p } = useT();
  const client = useQueryClient();
  const me = useMe();
  const meMemberId = me?.memberId ?? '';
  const spectator = Boolean(me?.spectator);
  const list = useConversationList();
  const directory = useDirectory();
  const presence = useUiStore((s) => s.presence[memberId]);
  const openDetails = useUiStore((s) => s.openDetails);
  const [created, setCreated] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const found = list.data && meMemberId ? dmWith(list.data.conversations, memberId, meMemberId) : undefined;
  const conversationId = found?.id ?? created;
  const entry = list.data?.conversations.find((c) => c.id === conversationId);

  useEffect(() => {
    if (!list.data || found || created || spectator || !meMemberId || error) return;
    void createDmOnce(memberId).then(
      async (id) => {
        if (!alive.current) return;
        await invalidateAfter(client, 'list');
        if (alive.current && id) setCreated(id);
      },
      (err) => {
        if (alive.current) setError(friendlyError(err));
      },
    );
  }, [list.data, found, created, spectator, meMemberId, memberId, error, retry, client]);

  const prefill = useLearnHandoff(memberId, conversationId, spectator);
  const messageList = useMessageList(conversationId);
  const jumpTo = messageList.jumpTo;
  const jump = useJumpParam(
    conversationId,
    useCallback((_id: string, messageId: string) => jumpTo(messageId), [jumpTo]),
  );
  // The marker of a direct message uses its list entry's last-read time, as found when it was opened.
  const openedLastRead = useOpenedLastRead(conversationId, Boolean(entry), entry?.lastReadAt);
  useConversationReads(conversationId, messageList.messages.at(-1)?.id ?? null, openedLastRead);

  const person = directory.get(memberId);
  const name = person?.name ?? 'unknown';
  const status = presenceOf(person ?? { kind: 'user' }, presence);
  const muted = Boolean(entry?.muted);

  async function toggleMute() {
    if (!conversationId) return;
    try {
      await conversationWrites.mute(conversationId, !muted);
      await invalidateAfter(client, 'list');
    } catch (err) {
      window.alert(p('Mute failed: {message}', { message: friendlyError(err) }));
    }
  }

  let body: React.ReactNode;
  if (conversationId) {
    body = (
      <ConversationBody
        conversationId={conversationId}
        list={messageList}
        meMemberId={meMemberId}
        directory={directory}
        archived={false}
        placeholder={p('Message {name}', { name: person?.name ?? '' })}
        openedLastRead={openedLastRead}
        jump={jump}
        showTyping={false}
        label={name}
        prefill={prefill}
      />
    );
  } else if (spectator) {
    body = (
      <p className="conv-state">{p("Direct messages are private — this public view can't open them.")}</p>
    );
  } else if (error) {
    body = (
      <div className="conv-state stack" role="alert">
        <p>{t('dm.failed')}</p>
        <p className="muted small">{error}</p>
        <button
          type="button"
          className="btn"
          onClick={() => {
            setError(null);
            setRetry((n) => n + 1);
          }}
        >
          {t('invite.retry')}
        </button>
      </div>
    );
  } else {
    body = (
      <p className="conv-state" role="status">
        {t('dm.loading')}
      </p>
    );
  }

  return (
    <section className="conv-screen" aria-labelledby="conv-title">
      <header className="conv-header">
        <button
          type="button"
          className="conv-header__person"
          title={p("View {name}'s profile", { name })}
          onClick={() => openDetails(memberId)}
        >
          <span className="conv-avatar" data-color={person?.avatarColor ?? 'slate'} aria-hidden="true">
            {name.slice(0, 1).toUpperCase()}
            <span className={`presence-dot presence-dot--${status}`} />
          </span>
          <span className="conv-header__title">
            <h1 id="conv-title">{name}</h1>
            <span className="muted small">@{person?.handle ?? 'unknown'}</span>
            {person?.kind === 'user' && (person.statusEmoji || person.statusText) && (
              <span className="muted small">
                {[person.statusEmoji, person.statusText].filter(Boolean).join(' ')}
              </span>
            )}
          </span>
        </button>
        <div className="conv-header__actions">
          {!spectator && (
            <button
              type="button"
              className="icon-btn"
              disabled={!conversationId}
              title={muted ? p('Unmute conversation') : p('Mute conversation')}
              aria-label={muted ? p('Unmute conversation') : p('Mute conversation')}
              onClick={() => void toggleMute()}
            >
              {muted ? <BellOff size={16} /> : <Bell size={16} />}
            </button>
          )}
          <LearnButton page="chat" />
        </div>
      </header>
      {body}
    </section>
  );
}
