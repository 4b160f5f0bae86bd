// The sidebar's "Channels" and "Direct messages" groups: each entry with its count and presence in words,
// kept cheap per realtime event (one pass finds every person's DM, and a person's row redraws alone).
import { memo, useMemo, type ReactNode } from 'react';
import { NavLink, useLocation } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import type { Me } from '@/api/me';
import {
  channelEntries,
  dmEntries,
  presenceDot,
  useConversationList,
  useManualUnread,
  type DmEntry,
  type PresenceDot as Dot,
  type SidebarMember,
} from '@/conversations/list';
import { messageListQuery } from '@/conversations/messages';
import { useT, useLocale } from '@/i18n';
import { useUiStore } from '@/realtime/uiStore';
import { useMembers } from './data';

/** Controls of other areas shown in the conversation groups' headers (hidden in the spectator view). */
export const sidebarSlots: { createChannel?: () => ReactNode } = {};

/** The count as seen, and in words for a screen reader (the link would otherwise read as "general 3"). */
function CountBadge({
  count,
  mention,
  counts = mention ? 'mentions' : 'messages',
}: {
  count: number | null;
  mention: boolean;
  /** What the number counts (a direct message's badge counts its messages in the mention colour). */
  counts?: 'mentions' | 'messages';
}) {
  const { p } = useT();
  if (count === null) return null;
  const words =
    counts === 'mentions'
      ? count === 1
        ? p('1 mention')
        : p('{count} mentions', { count })
      : count === 1
        ? p('1 new message')
        : p('{count} new messages', { count });
  return (
    <>
      <span className={mention ? 'badge badge--mention' : 'badge'} aria-hidden="true">
        {count}
      </span>
      <span className="sr-only">, {words}</span>
    </>
  );
}

function ConversationLink({
  to,
  active,
  unread,
  children,
  conversationId,
  ...data
}: {
  to: string;
  active: boolean;
  unread: boolean;
  children: ReactNode;
  /** Known: its first page of messages is asked for as the press begins, not once the screen has drawn. */
  conversationId?: string | null;
  'data-conversation-id'?: string;
  'data-member-id'?: string;
}) {
  const client = useQueryClient();
  const classes = ['nav-item', 'conv-item'];
  if (active) classes.push('nav-item--active');
  if (unread) classes.push('conv-item--unread');
  // A list already held is left alone here: the screen merges the newest page in when it opens.
  const prefetch = () => {
    if (conversationId) void client.prefetchQuery(messageListQuery(client, conversationId, null));
  };
  return (
    <NavLink
      to={to}
      end
      className={classes.join(' ')}
      aria-current={active ? 'page' : undefined}
      onPointerDown={prefetch}
      onClick={prefetch}
      {...data}
    >
      {children}
    </NavLink>
  );
}

/** The dot as seen, and the presence in words at the end of the link's name. */
function PresenceDot({ dot }: { dot: Dot }) {
  return <span className={`presence-dot presence-dot--${dot}`} aria-hidden="true" />;
}

function PresenceWords({ dot }: { dot: Dot }) {
  const { p } = useT();
  const words = { online: p('online'), offline: p('offline'), working: p('working'), idle: p('idle') };
  return <span className="sr-only">, {words[dot]}</span>;
}

/**
 * One person's entry. It reads that person's presence itself and is redrawn only when its own entry
 * changes, so a message or a presence change does not redraw every person in the team.
 */
const DmLink = memo(
  function DmLink({ entry }: { entry: DmEntry }) {
    const { t } = useT();
    const dot = presenceDot(
      entry.kind,
      useUiStore((s) => s.presence[entry.memberId]),
    );
    return (
      <li>
        <ConversationLink
          to={entry.to}
          active={entry.active}
          unread={entry.unread}
          conversationId={entry.conversationId}
          data-member-id={entry.memberId}
        >
          <PresenceDot dot={dot} />
          <span className="nav-item__label">
            {entry.name}
            {entry.kind === 'agent' && entry.badge === null && (
              <span className="conv-item__suffix"> {t('ui.agent')}</span>
            )}
          </span>
          <PresenceWords dot={dot} />
          <CountBadge count={entry.badge} mention counts="messages" />
        </ConversationLink>
      </li>
    );
  },
  (a, b) => sameEntry(a.entry, b.entry),
);

function sameEntry(a: DmEntry, b: DmEntry): boolean {
  return (Object.keys(a) as (keyof DmEntry)[]).every((k) => a[k] === b[k]);
}

/** The "Channels" and "Direct messages" groups with their counts. */
export function SidebarConversations({ me }: { me: Me }) {
  const { t } = useT();
  const locale = useLocale();
  const { pathname } = useLocation();
  const manual = useManualUnread();
  const list = useConversationList(Boolean(me.workspaceId)).data?.conversations;
  const members = useMembers(Boolean(me.workspaceId)).data;
  const collator = useMemo(() => new Intl.Collator(locale), [locale]);

  const channels = useMemo(() => channelEntries(list ?? [], pathname, manual), [list, pathname, manual]);
  const people = useMemo(() => {
    const all: SidebarMember[] = [
      ...(members?.humans ?? []).map((h) => ({ memberId: h.memberId, name: h.name, kind: 'user' as const })),
      ...(members?.agents ?? []).map((a) => ({ memberId: a.memberId, name: a.name, kind: 'agent' as const })),
    ];
    return dmEntries(list ?? [], all, me.memberId ?? '', pathname, manual, collator);
  }, [list, members, me.memberId, pathname, manual, collator]);
  const selfTo = `/d/${me.memberId ?? ''}`;

  return (
    <>
      <section className="conv-group" aria-labelledby="conv-group-channels">
        <div className="conv-group__header">
          <h2 className="conv-group__title" id="conv-group-channels">
            {t('ui.channels')}
          </h2>
          {!me.spectator && sidebarSlots.createChannel?.()}
        </div>
        <ul className="conv-group__list">
          {channels.map((c) => (
            <li key={c.id}>
              <ConversationLink
                to={c.to}
                active={c.active}
                unread={c.unread}
                conversationId={c.id}
                data-conversation-id={c.id}
              >
                <span className="nav-item__icon conv-item__glyph" aria-hidden="true">
                  #
                </span>
                <span className="nav-item__label">{c.name}</span>
                <CountBadge count={c.badge} mention={c.mention} />
              </ConversationLink>
            </li>
          ))}
        </ul>
      </section>
      <section className="conv-group" aria-labelledby="conv-group-dms">
        <div className="conv-group__header">
          <h2 className="conv-group__title" id="conv-group-dms">
            {t('ui.directMessages')}
          </h2>
        </div>
        <ul className="conv-group__list">
          <li>
            <ConversationLink
              to={selfTo}
              active={pathname === selfTo}
              unread={false}
              data-member-id={me.memberId ?? undefined}
            >
              <PresenceDot dot="online" />
              <span className="nav-item__label">
                {me.user.name}
                {me.user.statusEmoji ? ` ${me.user.statusEmoji}` : ''}
                <span className="conv-item__suffix"> {t('ui.you2')}</span>
              </span>
            </ConversationLink>
          </li>
          {people.map((entry) => (
            <DmLink key={entry.memberId} entry={entry} />
          ))}
        </ul>
        {members && people.length === 0 && (
          <p className="conv-group__empty muted">{t('ui.inviteTeammatesOrProvisionAnAgent')}</p>
        )}
      </section>
    </>
  );
}
