import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import {
  appendMessage,
  applyNewMessage,
  applyReaction,
  flatten,
  mergeAroundWindow,
  mergeLatestPage,
  olderCursor,
  prependOlder,
  singlePage,
  trimToNewest,
} from './merge';
import type { Message, MessagePages } from './types';

function msg(seq: number | null, over: Partial<Message> = {}): Message {
  return {
    id: seq === null ? `tmp_${Math.random().toString(36).slice(2)}` : `m${seq}`,
    ...(seq === null ? {} : { seq }),
    conversationId: 'c1',
    memberId: seq === null ? 'me' : 'mb',
    parentId: null,
    bodyMd: `body ${seq}`,
    attachmentsJson: [],
    mentions: [],
    ts: new Date(Date.UTC(2026, 0, 1) + (seq ?? 9999) * 1000).toISOString(),
    reactions: [],
    replyCount: 0,
    ...over,
  };
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => msg(from + i));
const ids = (list: MessagePages | undefined) => flatten(list).map((m) => m.id);
const seqsOf = (list: MessagePages | undefined) => flatten(list).map((m) => m.seq ?? m.id);

describe('mergeLatestPage', () => {
  it.each([
    {
      name: 'a fresh page beyond the cached history drops that history',
      cached: { messages: range(51, 100), hasMore: true },
      fresh: { messages: range(120, 169), hasMore: true },
      seqs: [120, 169],
      hasMore: true,
    },
    {
      name: 'an overlapping fresh page joins the older cached messages',
      cached: { messages: range(100, 130), hasMore: false },
      fresh: { messages: range(120, 169), hasMore: true },
      seqs: [100, 169],
      hasMore: false,
    },
    {
      name: 'a fresh page that is the whole history replaces the list',
      cached: { messages: range(100, 130), hasMore: true },
      fresh: { messages: range(1, 169), hasMore: false },
      seqs: [1, 169],
      hasMore: false,
    },
  ])('$name', ({ cached, fresh, seqs, hasMore }) => {
    const current = singlePage(cached.messages, cached.hasMore);
    const merged = mergeLatestPage(current, fresh, current);
    const got = flatten(merged).map((m) => m.seq);
    expect([got[0], got.at(-1), got.length]).toEqual([seqs[0], seqs[1], seqs[1]! - seqs[0]! + 1]);
    expect(merged.pages).toHaveLength(1);
    expect(merged.pages[0]!.hasMore).toBe(hasMore);
  });

  it('keeps a placeholder at the end and drops a cached message the server no longer returns', () => {
    const placeholder = msg(null);
    const current = singlePage([...range(10, 14), placeholder], false);
    const fresh = { messages: [msg(10), msg(11), msg(13), msg(14, { bodyMd: 'edited' })], hasMore: false };
    const merged = mergeLatestPage(current, fresh, current);
    expect(ids(merged)).toEqual(['m10', 'm11', 'm13', 'm14', placeholder.id]);
    expect(flatten(merged)[3]!.bodyMd).toBe('edited');
  });

  it('never joins older history to a page without sequence numbers', () => {
    const current = singlePage(range(1, 10), true);
    const fresh = { messages: [msg(11, { seq: undefined, id: 'x' }), msg(12)], hasMore: true };
    const merged = mergeLatestPage(current, fresh, current);
    expect(ids(merged)).toEqual(['x', 'm12']);
  });

  it('keeps what arrived during the fetch, but not a message inside the fresh range', () => {
    const snapshot = singlePage(range(1, 5), false);
    const current = appendMessage(appendMessage(snapshot, msg(6)), msg(9));
    // The server answered up to 8: 6 was deleted meanwhile, 9 came after the answer.
    const merged = mergeLatestPage(
      current,
      { messages: [...range(1, 5), msg(7), msg(8)], hasMore: false },
      snapshot,
    );
    expect(seqsOf(merged)).toEqual([1, 2, 3, 4, 5, 7, 8, 9]);
  });

  it('takes the fresh page as is into an empty list and clears the "has later" mark', () => {
    const jumped = singlePage(range(1, 3), false, true);
    expect(
      mergeLatestPage(singlePage([], false), { messages: range(1, 2), hasMore: true }, undefined),
    ).toEqual(singlePage(range(1, 2), true));
    expect(
      mergeLatestPage(jumped, { messages: range(200, 210), hasMore: true }, jumped).hasLater,
    ).toBeUndefined();
  });
});

describe('realtime changes', () => {
  it('a reply seen by the top-level list only raises its root’s reply count', () => {
    const root = singlePage([msg(1, { replyCount: undefined as unknown as number }), msg(2)], false);
    const reply = msg(3, { parentId: 'm1' });
    const next = applyNewMessage(root, null, reply);
    expect(ids(next)).toEqual(['m1', 'm2']);
    expect(flatten(next)[0]!.replyCount).toBe(1);
    expect(ids(applyNewMessage(singlePage([], false), 'm1', reply))).toEqual(['m3']);
    expect(ids(applyNewMessage(root, 'm2', reply))).toEqual(['m1', 'm2']);
  });

  it('an event never creates a list, and a known id is not added twice', () => {
    expect(applyNewMessage(undefined, null, msg(1))).toBeUndefined();
    expect(applyNewMessage({ pages: [], pageParams: [] }, null, msg(1))).toEqual({
      pages: [],
      pageParams: [],
    });
    const list = singlePage([msg(1)], false);
    expect(applyNewMessage(list, null, msg(1, { bodyMd: 'again' }))).toBe(list);
  });

  it('a list ending before the newest messages takes no new ones', () => {
    const jumped = singlePage(range(1, 3), true, true);
    expect(applyNewMessage(jumped, null, msg(90))).toBe(jumped);
  });

  it('the stored copy takes the place of the placeholder with the same client id', () => {
    const placeholder = msg(null, { clientMessageId: 'm_abc' });
    const list = singlePage([msg(1), placeholder, msg(2)], false);
    expect(ids(appendMessage(list, msg(3, { clientMessageId: 'm_abc' })))).toEqual(['m1', 'm3', 'm2']);
  });

  it.each([
    ['adds a reaction', [], true, [{ emoji: '👍', memberId: 'a' }]],
    [
      'keeps one entry per member and emoji',
      [
        { emoji: '👍', memberId: 'a' },
        { emoji: '👍', memberId: 'a' },
      ],
      true,
      [{ emoji: '👍', memberId: 'a' }],
    ],
    [
      'removes every entry of that member and emoji',
      [
        { emoji: '👍', memberId: 'a' },
        { emoji: '👍', memberId: 'b' },
        { emoji: '👍', memberId: 'a' },
      ],
      false,
      [{ emoji: '👍', memberId: 'b' }],
    ],
  ])('%s', (_name, reactions, added, expected) => {
    const list = singlePage([msg(1, { reactions })], false);
    expect(flatten(applyReaction(list, 'm1', 'a', '👍', added))[0]!.reactions).toEqual(expected);
  });

  it('an off-toggle for an emoji the member never used changes nothing', () => {
    const list = singlePage([msg(1, { reactions: [{ emoji: '🎉', memberId: 'a' }] })], false);
    expect(applyReaction(list, 'm1', 'a', '👍', false)).toBe(list);
  });
});

describe('older pages', () => {
  it('take their cursor from the oldest message, by sequence number or else by time', () => {
    expect(olderCursor(singlePage(range(5, 6), true))).toEqual({ beforeSeq: 5 });
    const unnumbered = msg(5, { seq: undefined, id: 'x' });
    expect(olderCursor(singlePage([unnumbered], true))).toEqual({ before: unnumbered.ts });
    expect(olderCursor(singlePage(range(5, 6), false))).toBeNull();
  });

  it('a page bringing only messages already held ends the history instead of asking again', () => {
    const list = singlePage(range(5, 6), true);
    const same = prependOlder(list, { messages: [msg(5)], hasMore: true }, { beforeSeq: 5 });
    expect([ids(same), olderCursor(same)]).toEqual([['m5', 'm6'], null]);
    const more = prependOlder(list, { messages: range(3, 4), hasMore: true }, { beforeSeq: 5 });
    expect([ids(more), olderCursor(more)]).toEqual([['m3', 'm4', 'm5', 'm6'], { beforeSeq: 3 }]);
  });
});

describe('mergeAroundWindow', () => {
  const window = (messages: Message[], hasEarlier: boolean, hasLater: boolean) => ({
    messages,
    targetId: messages[0]?.id ?? '',
    hasEarlier,
    hasLater,
    parentId: null,
    parentMessage: null,
  });

  it('carries newer cached messages when the window reaches the end, without placeholders or duplicates', () => {
    const current = singlePage([...range(40, 60), msg(null)], true);
    const merged = mergeAroundWindow(current, window(range(20, 50), true, false));
    expect(seqsOf(merged)).toEqual(range(20, 60).map((m) => m.seq));
    expect(merged.pages[0]!.hasMore).toBe(true);
    expect(merged.hasLater).toBeUndefined();
  });

  it('does not join the cached tail to a window that stops before the newest messages', () => {
    const current = singlePage(range(100, 150), true);
    const merged = mergeAroundWindow(current, window(range(20, 70), false, true));
    expect(seqsOf(merged)).toEqual(range(20, 70).map((m) => m.seq));
    expect(merged.hasLater).toBe(true);
    expect(merged.pages[0]!.hasMore).toBe(false);
  });

  it.each([false, true])(
    'keeps a message that could not be sent at the end (window reaches the newest: %s)',
    (hasLater) => {
      const unsent = msg(null, { sendFailed: true });
      const sending = msg(null);
      const current = singlePage([...range(40, 60), unsent, sending], true);
      const merged = mergeAroundWindow(current, window(range(20, 50), true, hasLater));
      expect(ids(merged).slice(-2)).toEqual([hasLater ? 'm50' : 'm60', unsent.id]);
    },
  );
});

// A server history with gaps in its sequence numbers (thread replies take numbers too), a cached list that
// is a stretch of it, the newest page the server answers, and messages that arrive during the fetch.
const scenario = fc
  .record({
    gaps: fc.array(fc.integer({ min: 1, max: 3 }), { minLength: 1, maxLength: 120 }),
    cachedFrom: fc.nat(),
    cachedLength: fc.nat({ max: 80 }),
    pageSize: fc.integer({ min: 1, max: 50 }),
    arrived: fc.nat({ max: 6 }),
    later: fc.nat({ max: 3 }),
    placeholders: fc.nat({ max: 2 }),
  })
  .map(({ gaps, cachedFrom, cachedLength, pageSize, arrived, later, placeholders }) => {
    let seq = 0;
    const history = gaps.map((g) => msg((seq += g)));
    // What the server stored before answering is among the newest page it answers.
    const atSnapshot = Math.max(1, history.length - Math.min(arrived, pageSize));
    const from = cachedFrom % atSnapshot;
    const cached = history.slice(from, Math.min(atSnapshot, from + cachedLength + 1));
    const snapshot = singlePage(
      [...cached, ...Array.from({ length: placeholders }, () => msg(null))],
      from > 0,
    );
    const freshMessages = history.slice(Math.max(0, history.length - pageSize));
    const fresh = { messages: freshMessages, hasMore: history.length > freshMessages.length };
    const events = [...history.slice(atSnapshot), ...Array.from({ length: later }, () => msg((seq += 1)))];
    return { snapshot, fresh, events };
  });

const withEvents = (list: MessagePages, events: Message[]) =>
  events.reduce<MessagePages>((acc, e) => appendMessage(acc, e) ?? acc, list);

describe('merge properties', () => {
  it('merging the same page twice changes nothing', () => {
    fc.assert(
      fc.property(scenario, ({ snapshot, fresh, events }) => {
        const current = withEvents(snapshot, events);
        const once = mergeLatestPage(current, fresh, snapshot);
        expect(mergeLatestPage(once, fresh, snapshot)).toEqual(once);
      }),
    );
  });

  it('the order in which the page and the events arrive does not matter', () => {
    fc.assert(
      fc.property(scenario, ({ snapshot, fresh, events }) => {
        const eventsFirst = mergeLatestPage(withEvents(snapshot, events), fresh, snapshot);
        const pageFirst = withEvents(mergeLatestPage(snapshot, fresh, snapshot), events);
        expect(ids(eventsFirst)).toEqual(ids(pageFirst));
      }),
    );
  });

  it('holds no duplicates and loses neither the fresh page, the placeholders nor the arrivals', () => {
    fc.assert(
      fc.property(scenario, ({ snapshot, fresh, events }) => {
        const merged = ids(mergeLatestPage(withEvents(snapshot, events), fresh, snapshot));
        expect(new Set(merged).size).toBe(merged.length);
        const kept = new Set(merged);
        for (const m of [
          ...fresh.messages,
          ...events,
          ...flatten(snapshot).filter((x) => x.seq === undefined),
        ]) {
          expect(kept.has(m.id)).toBe(true);
        }
      }),
    );
  });
});

describe('trimToNewest', () => {
  it.each([
    ['a short list stays as it is', singlePage(range(1, 3), false), ['m1', 'm2', 'm3'], false],
    [
      'a long list keeps its newest and marks older history',
      singlePage(range(1, 6), false),
      ['m4', 'm5', 'm6'],
      true,
    ],
    [
      'pages fold into one',
      prependOlder(
        singlePage(range(4, 6), false),
        { messages: range(1, 3), hasMore: false },
        { beforeSeq: 4 },
      ),
      ['m4', 'm5', 'm6'],
      true,
    ],
  ])('%s', (_, list, kept, older) => {
    const trimmed = trimToNewest(list, 3);
    expect(ids(trimmed)).toEqual(kept);
    expect(olderCursor(trimmed)).toEqual(older ? { beforeSeq: 4 } : null);
  });

  it('leaves a list whole while a send among the dropped messages is being answered', () => {
    const pending = msg(null);
    const list = singlePage([msg(1), pending, msg(2), msg(3), msg(4)], false);
    expect(trimToNewest(list, 3)).toBe(list);
  });
});
