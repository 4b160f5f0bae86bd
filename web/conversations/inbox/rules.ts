// Pure rules of the notification inbox: grouping, the bell count, age labels and which links we follow.

export interface Notification {
  id: string;
  kind: string;
  title: string;
  body: string | null;
  link: string | null;
  conversationId: string | null;
  messageId: string | null;
  taskId: string | null;
  createdAt: string;
  readAt: string | null;
}

export interface NotificationPage {
  notifications: Notification[];
  hasMore: boolean;
  nextBefore: string | null;
}

export interface NotificationGroup {
  key: string;
  latest: Notification;
  total: number;
  unreadIds: string[];
}

/** A conversation gathers its notifications, then a task; anything else stands alone. */
export function groupKey(n: Notification): string {
  if (n.conversationId) return `c:${n.conversationId}`;
  if (n.taskId) return `t:${n.taskId}`;
  return `n:${n.id}`;
}

const time = (iso: string) => {
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? 0 : ms;
};

/** Groups of the loaded page, newest latest first. Only the loaded page counts: older pages are never fetched. */
export function groupNotifications(list: readonly Notification[]): NotificationGroup[] {
  const groups = new Map<string, NotificationGroup>();
  for (const n of list) {
    const key = groupKey(n);
    const group = groups.get(key);
    if (!group) {
      groups.set(key, { key, latest: n, total: 1, unreadIds: n.readAt ? [] : [n.id] });
      continue;
    }
    group.total += 1;
    if (!n.readAt) group.unreadIds.push(n.id);
    if (time(n.createdAt) > time(group.latest.createdAt)) group.latest = n;
  }
  return [...groups.values()].sort((a, b) => time(b.latest.createdAt) - time(a.latest.createdAt));
}

/** The bell's badge: unread groups, capped for display; null hides it. */
export function badgeText(groups: readonly NotificationGroup[]): string | null {
  const unread = groups.filter((g) => g.unreadIds.length > 0).length;
  if (unread === 0) return null;
  return unread > 99 ? '99+' : String(unread);
}

/** Short ages stay untranslated on purpose; `justNow` is the one translated form. */
export function ageLabel(createdAt: string, now: number, justNow: string): string {
  const seconds = Math.max(0, Math.floor((now - time(createdAt)) / 1000));
  if (seconds < 60) return justNow;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  return `${Math.floor(hours / 24)}d`;
}

/**
 * Links come from stored notification rows, so they are followed only as paths inside this app: one
 * leading "/", never "//" (another host) and no scheme or backslash tricks.
 */
export function inAppPath(link: string | null | undefined): string | null {
  if (typeof link !== 'string' || !link.startsWith('/')) return null;
  if (link.startsWith('//') || link.startsWith('/\\')) return null;
  for (const ch of link) if (ch === '\\' || ch.charCodeAt(0) < 0x20) return null;
  return link;
}

/** A live notification joins a loaded page once; without a loaded page the caller refetches instead. */
export function insertNotification(
  page: NotificationPage | undefined,
  n: Notification,
): NotificationPage | undefined {
  if (!page) return page;
  if (page.notifications.some((x) => x.id === n.id)) return page;
  return { ...page, notifications: [n, ...page.notifications] };
}

/** Marks the given ids (or every notification when `ids` is null) read at `at`, keeping earlier reads. */
export function markRead(
  page: NotificationPage | undefined,
  ids: readonly string[] | null,
  at: string,
): NotificationPage | undefined {
  if (!page) return page;
  const wanted = ids ? new Set(ids) : null;
  let changed = false;
  const notifications = page.notifications.map((n) => {
    if (n.readAt || (wanted && !wanted.has(n.id))) return n;
    changed = true;
    return { ...n, readAt: at };
  });
  return changed ? { ...page, notifications } : page;
}
