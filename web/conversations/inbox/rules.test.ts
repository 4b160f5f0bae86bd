import { describe, expect, it, vi } from 'vitest';
import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import { handleInboxEvent } from './inboxData';
import { ageLabel, badgeText, groupNotifications, inAppPath, type Notification } from './rules';

const T0 = Date.parse('2026-12-15T08:00:00Z');
let seq = 0;
function n(over: Partial<Notification> & { at: number }): Notification {
  const { at, ...rest } = over;
  seq += 1;
  return {
    id: `n${seq}`,
    kind: 'mention',
    title: 't',
    body: null,
    link: null,
    conversationId: null,
    messageId: null,
    taskId: null,
    createdAt: new Date(at).toISOString(),
    readAt: null,
    ...rest,
  };
}

describe('notification groups', () => {
  it('gathers by conversation, then task, else alone, newest group first', () => {
    const list = [
      n({ at: T0 - 5000, conversationId: 'c1' }),
      n({ at: T0 - 1000, conversationId: 'c1', taskId: 'k1', readAt: new Date(T0).toISOString() }),
      n({ at: T0 - 3000, taskId: 'k1' }),
      n({ at: T0 - 2000 }),
    ];
    const groups = groupNotifications(list);
    expect(groups.map((g) => [g.key, g.total, g.unreadIds.length])).toEqual([
      ['c:c1', 2, 1],
      [`n:${list[3]!.id}`, 1, 1],
      ['t:k1', 1, 1],
    ]);
    expect(groups[0]!.latest).toBe(list[1]);
  });

  it('counts unread groups on the bell, capped at 99+', () => {
    const many = (count: number) =>
      groupNotifications(Array.from({ length: count }, (_, i) => n({ at: T0, conversationId: `c${i}` })));
    expect([0, 1, 99, 100].map((c) => badgeText(many(c)))).toEqual([null, '1', '99', '99+']);
    const tenInOne = Array.from({ length: 10 }, () => n({ at: T0, conversationId: 'same' }));
    expect(badgeText(groupNotifications(tenInOne))).toBe('1');
  });
});

describe('ageLabel', () => {
  it.each([
    [0, 'now'],
    [59_999, 'now'],
    [60_000, '1m'],
    [59 * 60_000 + 59_999, '59m'],
    [3_600_000, '1h'],
    [24 * 3_600_000 - 1, '23h'],
    [24 * 3_600_000, '1d'],
    [-5000, 'now'],
  ])('%i ms ago reads %s', (ago, label) => {
    expect(ageLabel(new Date(T0 - ago).toISOString(), T0, 'now')).toBe(label);
  });
});

describe('inAppPath', () => {
  it.each([
    ['/c/c1?m=m1', '/c/c1?m=m1'],
    ['/d/m2?m=m3', '/d/m2?m=m3'],
    ['//evil.example/x', null],
    ['/\\evil.example', null],
    ['https://evil.example/', null],
    ['javascript:alert(1)', null],
    ['c/c1', null],
    ['/c/c1\nx', null],
    ['', null],
    [null, null],
  ])('%j → %j', (link, expected) => {
    expect(inAppPath(link)).toBe(expected);
  });
});

describe('live inbox events', () => {
  const page = (list: Notification[]) => ({ notifications: list, hasMore: false, nextBefore: null });

  it('inserts a new notification once into a loaded list', () => {
    const client = new QueryClient();
    const first = n({ at: T0 });
    client.setQueryData(queryKeys.notifications(), page([first]));
    const fresh = n({ at: T0 + 1 });
    handleInboxEvent(client, { type: 'notification.new', notification: fresh });
    handleInboxEvent(client, { type: 'notification.new', notification: fresh });
    const data = client.getQueryData<ReturnType<typeof page>>(queryKeys.notifications());
    expect(data?.notifications.map((x) => x.id)).toEqual([fresh.id, first.id]);
  });

  it('fetches the inbox again when the stream (re)attaches', () => {
    const client = new QueryClient();
    client.setQueryData(queryKeys.notifications(), page([n({ at: T0 })]));
    handleInboxEvent(client, { type: 'hello' });
    expect(client.getQueryState(queryKeys.notifications())?.isInvalidated).toBe(true);
  });

  it('keeps a new notification that arrives while an older answer is on its way', async () => {
    const client = new QueryClient();
    const first = n({ at: T0 });
    client.setQueryData(queryKeys.notifications(), page([first]));
    const fresh = n({ at: T0 + 1 });
    // The server's answers: the first was taken before `fresh` was filed, the next after.
    const answers = [page([first]), page([fresh, first])];
    const serve = () => new Promise<ReturnType<typeof page>>((r) => setTimeout(() => r(answers.shift()!), 5));
    const observer = new QueryObserver(client, {
      queryKey: queryKeys.notifications(),
      queryFn: serve,
      staleTime: Infinity,
    });
    const stop = observer.subscribe(() => {});
    const inFlight = client.refetchQueries({ queryKey: queryKeys.notifications() });
    handleInboxEvent(client, { type: 'notification.new', notification: fresh });
    await inFlight;
    await vi.waitFor(() => expect(client.isFetching()).toBe(0));
    const data = client.getQueryData<ReturnType<typeof page>>(queryKeys.notifications());
    expect(data?.notifications.map((x) => x.id)).toEqual([fresh.id, first.id]);
    stop();
  });

  it('never creates a list from one event', () => {
    const client = new QueryClient();
    handleInboxEvent(client, { type: 'notification.new', notification: n({ at: T0 }) });
    expect(client.getQueryData(queryKeys.notifications())).toBeUndefined();
  });

  it('marks one or, with a null id, every notification read', () => {
    const client = new QueryClient();
    const [a, b] = [n({ at: T0 }), n({ at: T0 })];
    client.setQueryData(queryKeys.notifications(), page([a!, b!]));
    const read = () =>
      client
        .getQueryData<ReturnType<typeof page>>(queryKeys.notifications())!
        .notifications.map((x) => !!x.readAt);
    handleInboxEvent(client, { type: 'notification.read', notificationId: a!.id });
    expect(read()).toEqual([true, false]);
    handleInboxEvent(client, { type: 'notification.read', notificationId: null });
    expect(read()).toEqual([true, true]);
  });
});
