// Pure rules that keep a cached message list free of duplicates and silent gaps. Every merge writes one
// page; nothing is ever sorted: order is server order, then arrival order.
import type { AroundWindow, FreshPage, Message, MessagePages, PageParam } from './types';

export function hasSeq(message: Message): message is Message & { seq: number } {
  return Number.isSafeInteger(message.seq) && (message.seq as number) >= 1;
}

/** A local stand-in for a message still being sent. */
export function isPlaceholder(message: Message): boolean {
  return !hasSeq(message) && message.id.startsWith('tmp_');
}

export function flatten(list: MessagePages | undefined): Message[] {
  if (!list) return [];
  return list.pages.length === 1 ? list.pages[0]!.messages : list.pages.flatMap((p) => p.messages);
}

export function hasPages(list: MessagePages | undefined): list is MessagePages {
  return Boolean(list && list.pages.length > 0);
}

export function singlePage(messages: Message[], hasMore: boolean, hasLater = false): MessagePages {
  return hasLater
    ? { pages: [{ messages, hasMore }], pageParams: [null], hasLater }
    : { pages: [{ messages, hasMore }], pageParams: [null] };
}

/** Whether older messages exist on the server before the oldest cached one. */
export function hasOlder(list: MessagePages | undefined): boolean {
  return Boolean(list?.pages[0]?.hasMore);
}

/**
 * Brings the newest page into a list. `snapshot` is the list as it was when the fetch started, so anything
 * that arrived meanwhile (or is still being sent) survives at the end.
 */
export function mergeLatestPage(
  current: MessagePages | undefined,
  fresh: FreshPage,
  snapshot: MessagePages | undefined,
): MessagePages {
  const cached = flatten(current);
  if (cached.length === 0) return singlePage(fresh.messages, fresh.hasMore);

  const seqPage = fresh.messages.length > 0 && fresh.messages.every(hasSeq);
  const seqs = seqPage ? fresh.messages.map((m) => m.seq as number) : [];
  const low = seqPage ? Math.min(...seqs) : 0;
  const high = seqPage ? Math.max(...seqs) : 0;
  const freshIds = new Set(fresh.messages.map((m) => m.id));
  const snapshotMessages = flatten(snapshot);
  const snapshotIds = new Set(snapshotMessages.map((m) => m.id));

  const tail = cached.filter(
    (m) =>
      !freshIds.has(m.id) &&
      (isPlaceholder(m) || (!snapshotIds.has(m.id) && (!seqPage || (hasSeq(m) && m.seq > high)))),
  );

  let reach = -Infinity;
  if (seqPage) {
    for (const m of snapshotMessages) if (hasSeq(m) && m.seq <= high && m.seq > reach) reach = m.seq;
  }
  const joins = seqPage && fresh.hasMore && reach + 1 >= low;
  if (!joins) return singlePage([...fresh.messages, ...tail], fresh.hasMore);

  const older = cached.filter((m) => hasSeq(m) && m.seq < low && !freshIds.has(m.id));
  const firstNonEmpty = current!.pages.find((p) => p.messages.length > 0);
  const hasMore = older.length > 0 ? (firstNonEmpty?.hasMore ?? fresh.hasMore) : fresh.hasMore;
  return singlePage([...older, ...fresh.messages, ...tail], hasMore);
}

/** Cursor for the page before the oldest cached message, or null when there is nothing older. */
export function olderCursor(list: MessagePages | undefined): PageParam {
  if (!list?.pages[0]?.hasMore) return null;
  const oldest = flatten(list)[0];
  if (!oldest) return null;
  if (hasSeq(oldest)) return { beforeSeq: oldest.seq };
  return oldest.ts ? { before: oldest.ts } : null;
}

/**
 * Places an older page before the cached ones, leaving out anything already held. A page that brought
 * nothing new ends the history: asking again with the same cursor would bring the same page.
 */
export function prependOlder(list: MessagePages, page: FreshPage, param: PageParam): MessagePages {
  const held = new Set(flatten(list).map((m) => m.id));
  const messages = page.messages.filter((m) => !held.has(m.id));
  return {
    ...list,
    pages: [{ messages, hasMore: messages.length > 0 && page.hasMore }, ...list.pages],
    pageParams: [param, ...list.pageParams],
  };
}

/**
 * Adds a message at the end of the newest page. A list without data stays without data: its own first
 * load brings the newest page, whereas a one-message list would claim there is no history.
 * A stored copy of the member's own message takes the place of its placeholder, so a message never shows
 * twice while its send is answered: matched by client id when the server echoes it, else as the oldest
 * placeholder with the same text, thread and files (`ownMemberId` tells whose message it is).
 */
export function appendMessage(
  list: MessagePages | undefined,
  message: Message,
  ownMemberId?: string | null,
): MessagePages | undefined {
  if (!hasPages(list)) return list;
  const all = flatten(list);
  if (all.some((m) => m.id === message.id)) return list;
  const stand = all.find(
    (m) =>
      isPlaceholder(m) &&
      (message.clientMessageId
        ? m.clientMessageId === message.clientMessageId
        : Boolean(ownMemberId) && message.memberId === ownMemberId && samePost(m, message)),
  );
  if (stand) return mapMessage(list, stand.id, () => message);
  const last = list.pages.length - 1;
  return {
    ...list,
    pages: list.pages.map((p, i) => (i === last ? { ...p, messages: [...p.messages, message] } : p)),
  };
}

const fileKeys = (m: Message) => (m.attachmentsJson ?? []).map((a) => a.key).join('\n');

function samePost(placeholder: Message, stored: Message): boolean {
  return (
    placeholder.bodyMd === stored.bodyMd &&
    (placeholder.parentId ?? null) === (stored.parentId ?? null) &&
    fileKeys(placeholder) === fileKeys(stored)
  );
}

/** Applies `change` to the message with that id; the same list comes back when it is not held. */
export function mapMessage(
  list: MessagePages,
  id: string,
  change: (message: Message) => Message | null,
): MessagePages {
  let touched = false;
  const pages = list.pages.map((page) => {
    const index = page.messages.findIndex((m) => m.id === id);
    if (index < 0) return page;
    touched = true;
    const next = change(page.messages[index]!);
    const messages = page.messages.slice();
    if (next) messages[index] = next;
    else messages.splice(index, 1);
    return { ...page, messages };
  });
  return touched ? { ...list, pages } : list;
}

export function removeMessage(list: MessagePages | undefined, id: string): MessagePages | undefined {
  return hasPages(list) ? mapMessage(list, id, () => null) : list;
}

/**
 * A new message for the list of `threadRootId` (null for the top-level list). A reply seen by the
 * top-level list only counts on its root. While the list ends before the newest messages (after a
 * jump) a new one is not appended: it would sit after a gap; the newest page brings it.
 */
export function applyNewMessage(
  list: MessagePages | undefined,
  threadRootId: string | null,
  message: Message,
  ownMemberId?: string | null,
): MessagePages | undefined {
  if (!hasPages(list)) return list;
  const parentId = message.parentId ?? null;
  if (parentId !== threadRootId) {
    if (threadRootId !== null || parentId === null) return list;
    return mapMessage(list, parentId, (root) => ({ ...root, replyCount: (root.replyCount ?? 0) + 1 }));
  }
  if (list.hasLater) return list;
  return appendMessage(list, message, ownMemberId);
}

/** An edit replaces the text; the mentions follow it when the event carries them. */
export function applyEdited(
  list: MessagePages,
  messageId: string,
  bodyMd: string,
  editedAt?: string,
  mentions?: string[],
) {
  return mapMessage(list, messageId, (m) => ({ ...m, bodyMd, editedAt, ...(mentions ? { mentions } : {}) }));
}

/** Each member holds one entry per emoji; an off-toggle for an emoji never used changes nothing. */
export function applyReaction(
  list: MessagePages,
  messageId: string,
  memberId: string,
  emoji: string,
  added: boolean,
): MessagePages {
  const target = flatten(list).find((m) => m.id === messageId);
  if (!target) return list;
  const reactions = target.reactions ?? [];
  const kept = reactions.filter((r) => !(r.memberId === memberId && r.emoji === emoji));
  if (!added && kept.length === reactions.length) return list;
  const next = added ? [...kept, { emoji, memberId }] : kept;
  return mapMessage(list, messageId, (m) => ({ ...m, reactions: next }));
}

export function applyPinned(
  list: MessagePages,
  messageId: string,
  pinnedAt: string | null,
  memberId: string | null,
): MessagePages {
  return mapMessage(list, messageId, (m) => ({
    ...m,
    pinnedAt: pinnedAt ?? null,
    pinnedBy: pinnedAt ? memberId : null,
  }));
}

/**
 * The list after a jump: the window around the target, then cached messages newer than the window.
 * When the window itself says later messages exist, the cached tail is not joined to it (there is an
 * unknown gap between them); the list is marked `hasLater` so the view can offer the newest messages.
 * Placeholders still being sent are left out (their answer is appended when it comes).
 */
export function mergeAroundWindow(current: MessagePages | undefined, window: AroundWindow): MessagePages {
  const newest = window.messages.reduce((max, m) => Math.max(max, hasSeq(m) ? m.seq : 0), 0);
  const cached = flatten(current);
  const carried = window.hasLater ? [] : cached.filter((m) => hasSeq(m) && m.seq > newest);
  // A message that could not be sent exists nowhere else: it stays at the end until retried or discarded.
  const unsent = cached.filter((m) => isPlaceholder(m) && m.sendFailed);
  const seen = new Set<string>();
  const messages: Message[] = [];
  for (const m of [...window.messages, ...carried, ...unsent]) {
    if (seen.has(m.id)) continue;
    seen.add(m.id);
    messages.push(m);
  }
  return singlePage(messages, window.hasEarlier, window.hasLater);
}

/**
 * Keeps only the newest `keep` messages of a list nobody is looking at, so that a long session does not
 * hold every message of every conversation it ever opened while their live messages keep arriving. What
 * is dropped is marked as older history and comes back page by page when the list is scrolled again. A
 * list with a placeholder among the dropped messages is left whole: that send is still being answered.
 */
export function trimToNewest(list: MessagePages, keep: number): MessagePages {
  const messages = flatten(list);
  if (messages.length <= keep) return list;
  const cut = messages.length - keep;
  if (messages.slice(0, cut).some(isPlaceholder)) return list;
  return singlePage(messages.slice(cut), true, list.hasLater ?? false);
}
