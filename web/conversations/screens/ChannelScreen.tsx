import { useCallback, useMemo, useState } from 'react';
import { useParams } from 'react-router-dom';
import { useQuery } from '@tanstack/react-query';
import { Pin, Users } from 'lucide-react';
import { authConfigQuery } from '@/auth/queries';
import type { ComposerPrefill } from '@/conversations/composer';
import { useMessageList } from '@/conversations/messages';
import { currentWorkspace, useMe } from '@/api/me';
import { useConversationList } from '@/conversations/list';
import { useT } from '@/i18n';
import { conversationDetailQuery, pinsQuery } from './api';
import { ChannelMenu } from './ChannelMenu';
import { ConversationBody } from './ConversationBody';
import { useDirectory } from './directory';
import { useJumpParam } from './jump';
import { MembersPanel } from './MembersPanel';
import { PinsDialog } from './PinsDialog';
import { useConversationReads, useOpenedLastRead } from './reads';
import { RenameDialog } from './RenameDialog';
import { canModerate, isChannelAdmin } from './rules';
import { channelSlots } from './slots';
import './screens.css';
import { LearnButton } from '@/work/automation/LearnButton';

type Open = 'rename' | 'members' | 'pins' | null;

export function ChannelScreen() {
  const { id = '' } = useParams();
  return <ChannelView key={id} conversationId={id} />;
}

function ChannelView({ conversationId }: { conversationId: string }) {
  const { t, p } = useT();
  const me = useMe();
  const meMemberId = me?.memberId ?? '';
  const spectator = Boolean(me?.spectator);
  const list = useConversationList();
  const entry = list.data?.conversations.find((c) => c.id === conversationId);
  const detail = useQuery(conversationDetailQuery(conversationId));
  const pins = useQuery(pinsQuery(conversationId));
  const authConfig = useQuery(authConfigQuery).data;
  const directory = useDirectory();
  const [open, setOpen] = useState<Open>(null);
  const [prefill, setPrefill] = useState<ComposerPrefill | null>(null);
  const above = useMemo(
    () => ({
      conversationId,
      prefill: (text: string) => setPrefill((last) => ({ text, nonce: (Number(last?.nonce) || 0) + 1 })),
    }),
    [conversationId],
  );
  const messageList = useMessageList(conversationId);
  const jumpTo = messageList.jumpTo;
  const jump = useJumpParam(
    conversationId,
    useCallback((_id: string, messageId: string) => jumpTo(messageId), [jumpTo]),
  );

  const openedLastRead = useOpenedLastRead(conversationId, !list.isPending, entry?.lastReadAt);
  // A spectator's view is read-only: it keeps no read state.
  useConversationReads(
    spectator ? null : conversationId,
    messageList.messages.at(-1)?.id ?? null,
    openedLastRead,
  );

  const conv = detail.data?.conversation;
  const kind = conv?.kind ?? entry?.kind ?? 'channel';
  const name = conv?.name ?? entry?.name ?? null;
  const topic = conv?.topic ?? entry?.topic ?? null;
  const archived = Boolean(conv?.archived || entry?.archived);
  const muted = Boolean(entry?.muted);
  const channelAdmin = isChannelAdmin(detail.data, meMemberId);
  const workspaceRole = currentWorkspace(me)?.role;
  const workspaceAdmin = workspaceRole === 'admin' && !spectator;
  const moderate = canModerate(
    (authConfig as { memberPolicy?: unknown } | undefined)?.memberPolicy,
    workspaceRole,
  );
  const memberCount = detail.data?.members.length ?? 0;
  const pinCount = pins.data?.pins.length ?? 0;

  const otherNames = (entry?.memberIds ?? detail.data?.members.map((m) => m.memberId) ?? [])
    .filter((m) => m !== meMemberId)
    .map((m) => directory.get(m)?.name);
  const dmTitle = otherNames.length > 0 && otherNames.every(Boolean) ? otherNames.join(', ') : '…';
  const title = kind === 'dm' ? dmTitle : name ? `#${name}` : '…';
  const placeholder =
    kind === 'dm'
      ? p('Message {name}', { name: dmTitle === '…' ? '' : dmTitle })
      : p('Message #{channel}', { channel: name ?? '' });

  return (
    <section className="conv-screen" aria-labelledby="conv-title">
      <header className="conv-header">
        <div className="conv-header__title">
          <h1 id="conv-title">{title}</h1>
          {topic && <span className="conv-header__topic muted">{topic}</span>}
        </div>
        <div className="conv-header__actions">
          {pinCount > 0 && (
            <button
              type="button"
              className="btn btn--ghost"
              title={t('ui.pinnedMessages')}
              aria-label={p('Pinned messages ({count})', { count: pinCount })}
              onClick={() => setOpen('pins')}
            >
              <Pin size={15} aria-hidden="true" /> {pinCount}
            </button>
          )}
          {detail.data && (
            <button type="button" className="btn btn--ghost" onClick={() => setOpen('members')}>
              <Users size={15} aria-hidden="true" />{' '}
              {memberCount === 1
                ? p('{count} member', { count: memberCount })
                : p('{count} members', { count: memberCount })}
            </button>
          )}
          {!spectator && (
            <ChannelMenu
              conversationId={conversationId}
              name={name}
              muted={muted}
              archived={archived}
              channelAdmin={channelAdmin}
              onRename={() => setOpen('rename')}
            />
          )}
          <LearnButton page="chat" />
        </div>
      </header>
      {!spectator && channelSlots.aboveTimeline?.(above)}
      <ConversationBody
        conversationId={conversationId}
        list={messageList}
        meMemberId={meMemberId}
        directory={directory}
        archived={archived}
        placeholder={placeholder}
        openedLastRead={openedLastRead}
        jump={jump}
        showTyping={kind === 'channel'}
        canModerate={moderate}
        label={title}
        prefill={prefill}
      />
      {open === 'pins' && (
        <PinsDialog conversationId={conversationId} directory={directory} onClose={() => setOpen(null)} />
      )}
      {open === 'rename' && (
        <RenameDialog
          conversationId={conversationId}
          name={name ?? ''}
          topic={topic ?? ''}
          onClose={() => setOpen(null)}
        />
      )}
      {open === 'members' && detail.data && (
        <MembersPanel
          conversationId={conversationId}
          members={detail.data.members}
          directory={directory}
          meMemberId={meMemberId}
          channelAdmin={channelAdmin}
          workspaceAdmin={workspaceAdmin}
          canAdd={!spectator}
          onClose={() => setOpen(null)}
        />
      )}
    </section>
  );
}
