// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Message } from '@/conversations/messages';
import { buildTimelineRows, countNewMessages, readMarkerFor } from './rows';
import {
  groupReactions,
  joinNames,
  reactionAccessibleName,
  reactionTooltip,
  reactorNames,
} from './reactions';
import { toolbarButtons, type ToolbarRules } from './MessageToolbar';
import { useReadMarker } from './useReadMarker';
import { arrivedAfter } from './announce';

// Local times, so day boundaries are the reader's own midnight whatever zone the tests run in.
const at = (day: number, h: number, m: number, s = 0) => new Date(2026, 0, day, h, m, s).toISOString();

function msg(id: string, memberId: string, ts: string, extra: Partial<Message> = {}): Message {
  return {
    id,
    conversationId: 'c1',
    memberId,
    parentId: null,
    bodyMd: id,
    attachmentsJson: [],
    mentions: [],
    ts,
    reactions: [],
    replyCount: 0,
    ...extra,
  };
}

const label = (ts: string) => `L${new Date(ts).getDate()}`;
/** Rows in a compact notation: "d:<label>", "new", "<id>" or "<id>+" for a grouped message. */
const shape = (messages: Message[], marker: string | null = null) =>
  buildTimelineRows(messages, marker, label).map((r) =>
    r.kind === 'date' ? `d:${r.label}` : r.kind === 'new' ? 'new' : `${r.id}${r.grouped ? '+' : ''}`,
  );

describe('timeline rows', () => {
  it.each([
    {
      name: 'same author 4:59 apart is grouped',
      messages: [msg('a', 'A', at(5, 10, 0)), msg('b', 'A', at(5, 10, 4, 59))],
      rows: ['d:L5', 'a', 'b+'],
    },
    {
      name: 'exactly 5 minutes apart is not grouped',
      messages: [msg('a', 'A', at(5, 10, 0)), msg('b', 'A', at(5, 10, 5))],
      rows: ['d:L5', 'a', 'b'],
    },
    {
      name: 'across midnight a day row separates them and breaks the group',
      messages: [msg('a', 'A', at(5, 23, 58)), msg('b', 'A', at(6, 0, 1))],
      rows: ['d:L5', 'a', 'd:L6', 'b'],
    },
    {
      name: 'another author, or a reply beside a top-level message, starts a new group',
      messages: [
        msg('a', 'A', at(5, 10, 0)),
        msg('b', 'B', at(5, 10, 1)),
        msg('c', 'B', at(5, 10, 2), { parentId: 'x' }),
        msg('d', 'B', at(5, 10, 3), { parentId: 'x' }),
      ],
      rows: ['d:L5', 'a', 'b', 'c', 'd+'],
    },
    {
      name: 'deleted messages leave no row and do not bridge a group',
      messages: [
        msg('a', 'A', at(5, 10, 0)),
        msg('x', 'A', at(5, 10, 1), { deletedAt: at(5, 11, 0) }),
        msg('b', 'A', at(5, 10, 2)),
      ],
      rows: ['d:L5', 'a', 'b+'],
    },
  ])('$name', ({ messages, rows }) => {
    expect(shape(messages)).toEqual(rows);
  });

  it('puts the "new" row after the marker, breaks the group there, and omits it when the marker is last', () => {
    const list = [msg('a', 'A', at(5, 10, 0)), msg('b', 'A', at(5, 10, 1)), msg('c', 'A', at(5, 10, 2))];
    expect(shape(list, 'a')).toEqual(['d:L5', 'a', 'new', 'b', 'c+']);
    expect(buildTimelineRows(list, 'a', label)[2]).toEqual({ kind: 'new', id: 'new-b' });
    expect(shape(list, 'c')).toEqual(['d:L5', 'a', 'b+', 'c+']);
  });

  it('keys day rows by the local date, or by the message id when the time is unreadable', () => {
    const rows = buildTimelineRows([msg('a', 'A', at(5, 9, 0)), msg('b', 'A', 'not a time')], null, () => '');
    expect(rows.filter((r) => r.kind === 'date').map((r) => r.id)).toEqual(['day-2026-01-05', 'day-b']);
  });

  it.each([
    { marker: null, count: 0 },
    { marker: 'zz', count: 0 },
    { marker: 'a', count: 2 },
    { marker: 'c', count: 0 },
  ])('counts $count new messages after marker $marker, deleted ones left out', ({ marker, count }) => {
    const list = [
      msg('a', 'A', at(5, 10, 0)),
      msg('b', 'A', at(5, 10, 1)),
      msg('x', 'A', at(5, 10, 1), { deletedAt: at(5, 10, 2) }),
      msg('c', 'A', at(5, 10, 2)),
    ];
    expect(countNewMessages(list, marker)).toBe(count);
  });

  it('takes the read marker as the last message at or before the last-read time, skipping bad times', () => {
    const list = [msg('a', 'A', at(5, 10, 0)), msg('b', 'A', 'garbage'), msg('c', 'A', at(5, 10, 2))];
    expect(readMarkerFor(list, at(5, 10, 1))).toBe('a');
    expect(readMarkerFor(list, at(5, 10, 2))).toBe('c');
    expect(readMarkerFor(list, at(5, 9, 0))).toBeNull();
    expect(readMarkerFor(list, null)).toBeNull();
  });
});

describe('the read marker', () => {
  it('follows an own message from its placeholder to the stored copy, so later replies still count as new', () => {
    const m1 = msg('m1', 'ann', at(1, 9, 0));
    const sent = msg('tmp_x', 'me', at(1, 9, 1));
    const stored = msg('m2', 'me-member', at(1, 9, 1));
    const reply = msg('m3', 'ann', at(1, 9, 2));
    const { result, rerender } = renderHook(
      ({ messages }) => useReadMarker('c1', messages, null, true, 'me-member'),
      { initialProps: { messages: [m1, sent] } },
    );
    act(() => result.current[1]('tmp_x'));
    rerender({ messages: [m1, stored] });
    expect(result.current[0]).toBe('m2');
    rerender({ messages: [m1, stored, reply] });
    expect(countNewMessages([m1, stored, reply], result.current[0])).toBe(1);
    expect(shape([m1, stored, reply], result.current[0])).toContain('new');
  });
});

describe('arrivals to announce', () => {
  const m1 = msg('m1', 'ann', at(1, 9, 0));
  const others = msg('m2', 'ann', at(1, 9, 1));
  const own = msg('m3', 'me-member', at(1, 9, 2));
  const sending = msg('tmp_y', 'me', at(1, 9, 3));
  const deleted = msg('m4', 'bo', at(1, 9, 4), { deletedAt: at(1, 9, 5) });
  const later = msg('m5', 'bo', at(1, 9, 6));
  it.each([
    ['the first load says nothing', null, [m1, others], []],
    ['a list replaced by a jump or refresh says nothing', 'gone', [m1, others], []],
    [
      "only other members' live messages are spoken",
      'm1',
      [m1, others, own, sending, deleted, later],
      ['m2', 'm5'],
    ],
    ['an older page above says nothing', 'm2', [msg('m0', 'ann', at(1, 8, 0)), m1, others], []],
  ] as const)('%s', (_, previous, messages, spoken) => {
    expect(arrivedAfter(messages, previous, 'me-member').map((m) => m.id)).toEqual(spoken);
  });
});

describe('reaction texts', () => {
  const words = { you: 'you', reactedWith: 'reacted with', reactedBy: 'reacted by', listLocale: 'en-US' };
  const names: Record<string, string> = { m2: 'Bo', m3: 'Cy', m4: 'Di' };

  it("groups by emoji in order of first appearance and marks the user's own", () => {
    const groups = groupReactions(
      [
        { emoji: '🎉', memberId: 'm2' },
        { emoji: '👍', memberId: 'me1' },
        { emoji: '🎉', memberId: 'm3' },
        { emoji: '🎉', memberId: 'm2' },
      ],
      'me1',
    );
    expect(groups).toEqual([
      { emoji: '🎉', memberIds: ['m2', 'm3'], mine: false },
      { emoji: '👍', memberIds: ['me1'], mine: true },
    ]);
  });

  it.each([
    { ids: ['me1'], tooltip: 'you reacted with 👍', label: '👍 1, reacted by you' },
    { ids: ['m2', 'me1'], tooltip: 'Bo and you reacted with 👍', label: '👍 2, reacted by Bo and you' },
    {
      ids: ['m2', 'm3', 'm4'],
      tooltip: 'Bo, Cy, and Di reacted with 👍',
      label: '👍 3, reacted by Bo, Cy, and Di',
    },
  ])('$tooltip', ({ ids, tooltip, label }) => {
    const [group] = groupReactions(
      ids.map((memberId) => ({ emoji: '👍', memberId })),
      'me1',
    );
    const shown = reactorNames(group, 'me1', (id) => names[id] ?? id.slice(0, 6), words);
    expect(reactionTooltip(shown, '👍', words)).toBe(tooltip);
    expect(reactionAccessibleName(shown, '👍', words)).toBe(label);
  });

  it.each([
    ['en-US', ['Bo'], 'Bo'],
    ['ko', ['보라', '민수', '지우'], '보라, 민수 및 지우'],
    ['de', ['Bo', 'Cy', 'Di'], 'Bo, Cy und Di'],
  ])('joins names by the rules of %s', (locale, list, joined) => {
    expect(joinNames(list, locale)).toBe(joined);
  });
});

describe('hover toolbar', () => {
  const base: ToolbarRules = {
    spectator: false,
    inThread: false,
    own: false,
    topLevel: true,
    translatable: true,
    pinned: false,
    canModerate: false,
    canReport: false,
  };
  it.each<{ name: string; rules: Partial<ToolbarRules>; buttons: string[] }>([
    { name: "another's message", rules: {}, buttons: ['react', 'thread', 'translate', 'unread', 'pin'] },
    {
      name: 'own message: edit and delete, no translate',
      rules: { own: true, translatable: false },
      buttons: ['react', 'thread', 'unread', 'pin', 'edit', 'delete'],
    },
    {
      name: "a moderator on another's message, reports possible",
      rules: { canModerate: true, canReport: true },
      buttons: ['react', 'thread', 'translate', 'unread', 'pin', 'report', 'moderatorDelete'],
    },
    {
      name: 'a reply inside a thread: no thread button, no mark unread',
      rules: { inThread: true, topLevel: false },
      buttons: ['react', 'translate', 'pin'],
    },
    { name: 'spectator: the thread button only', rules: { spectator: true, own: true }, buttons: ['thread'] },
    { name: 'spectator inside a thread: nothing', rules: { spectator: true, inThread: true }, buttons: [] },
  ])('$name', ({ rules, buttons }) => {
    expect(toolbarButtons({ ...base, ...rules })).toEqual(buttons);
  });
});
