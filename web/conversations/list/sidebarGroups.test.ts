import { describe, expect, it } from 'vitest';
import { dmWith } from './listRules';
import { channelEntries, dmEntries, dmsByMember, presenceDot, type SidebarMember } from './sidebarGroups';
import type { ConversationSummary } from './types';

const channel = (
  id: string,
  unreadCount: number,
  unreadMentions: number,
  over: Partial<ConversationSummary> = {},
) =>
  ({
    id,
    kind: 'channel',
    name: id,
    memberIds: [],
    unreadCount,
    unreadMentions,
    ...over,
  }) as ConversationSummary;
const dm = (
  id: string,
  memberIds: string[],
  lastMessageAt: string | null,
  unreadCount = 0,
  over: Partial<ConversationSummary> = {},
) =>
  ({
    id,
    kind: 'dm',
    memberIds,
    lastMessageAt,
    unreadCount,
    unreadMentions: 0,
    ...over,
  }) as ConversationSummary;

describe('channel entries', () => {
  const list = [
    channel('quiet', 0, 0),
    channel('plain', 3, 0),
    channel('mentioned', 3, 2),
    channel('old', 5, 5, { archived: true }),
    dm('d', ['me', 'ann'], null, 4),
  ];

  it('shows non-archived channels in server order with plain or mention badges', () => {
    expect(
      channelEntries(list, '/board', new Set()).map((c) => [c.id, c.badge, c.mention, c.unread]),
    ).toEqual([
      ['quiet', null, false, false],
      ['plain', 3, false, true],
      ['mentioned', 2, true, true],
    ]);
  });

  it('hides the counts of the open channel unless it was marked unread', () => {
    const open = channelEntries(list, '/c/plain', new Set()).find((c) => c.id === 'plain')!;
    const marked = channelEntries(list, '/c/plain', new Set(['plain'])).find((c) => c.id === 'plain')!;
    expect([open.active, open.badge, open.unread]).toEqual([true, null, false]);
    expect([marked.active, marked.badge, marked.unread]).toEqual([true, 3, true]);
  });
});

describe('direct message entries', () => {
  const collator = new Intl.Collator('en');
  const members: SidebarMember[] = [
    { memberId: 'me', name: 'Me', kind: 'user' },
    { memberId: 'zed', name: 'Zed', kind: 'user' },
    { memberId: 'amy', name: 'amy', kind: 'user' },
    { memberId: 'bob', name: 'Bob', kind: 'user' },
    { memberId: 'bot', name: 'Helper', kind: 'agent' },
    { memberId: 'cy', name: 'Cy', kind: 'user' },
  ];
  const list = [
    dm('self', ['me'], '2026-12-15T09:00:00Z', 7),
    dm('with-bob', ['me', 'bob'], '2026-12-15T05:00:00Z', 2),
    dm('with-bot', ['bot', 'me'], '2026-12-15T06:00:00Z'),
    dm('bob-archived', ['me', 'bob'], '2026-12-15T08:00:00Z', 9, { archived: true }),
    // The later DM of the same member wins the ordering.
    dm('with-cy-old', ['cy', 'me'], '2026-12-15T07:00:00Z'),
    dm('with-cy', ['me', 'cy'], null),
  ];

  it('orders by DM activity, members without one last by name, and never lists me', () => {
    const entries = dmEntries(list, members, 'me', '/board', new Set(), collator);
    expect(entries.map((e) => e.memberId)).toEqual(['bot', 'bob', 'amy', 'cy', 'zed']);
  });

  it('shows the emphasised badge from the first non-archived DM, hidden while open unless marked unread', () => {
    const badge = (path: string, manual: Set<string>) =>
      dmEntries(list, members, 'me', path, manual, collator).find((e) => e.memberId === 'bob')!;
    expect([badge('/board', new Set()).badge, badge('/board', new Set()).conversationId]).toEqual([
      2,
      'with-bob',
    ]);
    expect(badge('/d/bob', new Set()).badge).toBeNull();
    expect(badge('/d/bob', new Set(['with-bob'])).badge).toBe(2);
  });

  it("finds every member's DM in one pass, as the DM screen's lookup does", () => {
    const wider = [
      ...list,
      dm('group-first', ['me', 'amy', 'zed'], null),
      dm('amy-pair', ['amy', 'me'], null),
      dm('others', ['amy', 'bob'], null),
    ];
    const found = dmsByMember(wider, 'me');
    for (const m of members.filter((x) => x.memberId !== 'me')) {
      expect(found.get(m.memberId)?.id, m.memberId).toBe(
        dmWith(wider, m.memberId, 'me', { skipArchived: true })?.id,
      );
    }
    expect([found.get('amy')?.id, found.get('zed')?.id]).toEqual(['amy-pair', 'group-first']);
  });

  it.each([
    ['user', 'online', 'online'],
    ['user', 'away', 'offline'],
    ['user', undefined, 'offline'],
    ['agent', 'working', 'working'],
    ['agent', 'online', 'idle'],
  ] as const)('a %s that is %s shows the %s dot', (kind, status, dot) => {
    expect(presenceDot(kind, status)).toBe(dot);
  });
});
