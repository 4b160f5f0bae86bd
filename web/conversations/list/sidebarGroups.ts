// What the sidebar's "Channels" and "Direct messages" groups draw, as plain data.
import type { PresenceStatus } from '@/realtime/events';
import type { ConversationSummary } from './types';

export interface ChannelEntry {
  id: string;
  name: string;
  to: string;
  active: boolean;
  /** Drawn bold. */
  unread: boolean;
  badge: number | null;
  mention: boolean;
}

export interface SidebarMember {
  memberId: string;
  name: string;
  kind: 'user' | 'agent';
}

export type PresenceDot = 'online' | 'offline' | 'working' | 'idle';

export interface DmEntry {
  memberId: string;
  name: string;
  kind: 'user' | 'agent';
  to: string;
  active: boolean;
  unread: boolean;
  /** Always the emphasised badge; DMs have no plain one. */
  badge: number | null;
  conversationId: string | null;
}

/** Counts show on an item that is not open, or that the member marked unread while on it. */
const countsShown = (active: boolean, id: string | undefined, manual: ReadonlySet<string>) =>
  !active || (id !== undefined && manual.has(id));

export function channelEntries(
  list: readonly ConversationSummary[],
  pathname: string,
  manual: ReadonlySet<string>,
): ChannelEntry[] {
  return list
    .filter((c) => c.kind === 'channel' && !c.archived)
    .map((c) => {
      const to = `/c/${c.id}`;
      const active = pathname === to;
      const shown = countsShown(active, c.id, manual);
      const count = c.unreadCount ?? 0;
      const mentions = c.unreadMentions ?? 0;
      return {
        id: c.id,
        name: c.name ?? '',
        to,
        active,
        unread: shown && count > 0,
        badge: !shown ? null : mentions > 0 ? mentions : count > 0 ? count : null,
        mention: shown && mentions > 0,
      };
    });
}

export function presenceDot(kind: 'user' | 'agent', status: PresenceStatus | null | undefined): PresenceDot {
  if (kind === 'agent') return status === 'working' ? 'working' : 'idle';
  return status === 'online' ? 'online' : 'offline';
}

/** Each non-archived DM counts for the first participant other than the member; a later DM wins. */
export function dmActivity(list: readonly ConversationSummary[], meMemberId: string): Map<string, number> {
  const activity = new Map<string, number>();
  for (const c of list) {
    if (c.kind !== 'dm' || c.archived) continue;
    const other = c.memberIds.find((id) => id !== meMemberId);
    if (!other) continue;
    const at = c.lastMessageAt ? Date.parse(c.lastMessageAt) : NaN;
    activity.set(other, Number.isFinite(at) ? at : -1);
  }
  return activity;
}

/**
 * The DM each other member's entry opens, found in one pass over the list (a pass per member would cost
 * members × conversations on every message): among the member's non-archived DMs, the first exact pair,
 * else the first DM that holds both.
 */
export function dmsByMember(
  list: readonly ConversationSummary[],
  meMemberId: string,
): Map<string, ConversationSummary> {
  const exact = new Map<string, ConversationSummary>();
  const shared = new Map<string, ConversationSummary>();
  for (const c of list) {
    if (c.kind !== 'dm' || c.archived || !c.memberIds.includes(meMemberId)) continue;
    const pair = c.memberIds.length === 2;
    for (const id of c.memberIds) {
      if (id === meMemberId) continue;
      const into = pair ? exact : shared;
      if (!into.has(id)) into.set(id, c);
    }
  }
  for (const [id, c] of shared) if (!exact.has(id)) exact.set(id, c);
  return exact;
}

/**
 * The other members' entries, most recent DM first; members without one come last, by name. Presence is
 * left to each drawn row, so a presence change redraws one row instead of rebuilding the group.
 */
export function dmEntries(
  list: readonly ConversationSummary[],
  members: readonly SidebarMember[],
  meMemberId: string,
  pathname: string,
  manual: ReadonlySet<string>,
  collator: Intl.Collator,
): DmEntry[] {
  const activity = dmActivity(list, meMemberId);
  const dms = dmsByMember(list, meMemberId);
  const others = members.filter((m) => m.memberId !== meMemberId);
  const at = (m: SidebarMember) => activity.get(m.memberId) ?? -1;
  const ordered = [...others].sort((x, y) => at(y) - at(x) || collator.compare(x.name, y.name));
  return ordered.map((m) => {
    const to = `/d/${m.memberId}`;
    const active = pathname === to;
    const conversation = dms.get(m.memberId);
    const count = conversation?.unreadCount ?? 0;
    const shown = countsShown(active, conversation?.id, manual) && count > 0;
    return {
      memberId: m.memberId,
      name: m.name,
      kind: m.kind,
      to,
      active,
      unread: shown,
      badge: shown ? count : null,
      conversationId: conversation?.id ?? null,
    };
  });
}
