import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TransportMode } from '@/api/buildSettings';
import { backoffDelay } from './backoff';
import { EventStream } from './eventStream';
import type { StreamEvent, Transport } from './events';
import type { StreamSocket } from './sockets';
import { TransportPolicy } from './transportPolicy';

// An in-memory server: it stamps events with cursors, keeps a replay log, answers a reconnect with a
// replay ("resume.ok") or a resynchronisation, and can be restarted, silenced or made to refuse.

class FakeSocket implements StreamSocket {
  onopen: (() => void) | null = null;
  onmessage: ((data: string | Uint8Array) => void) | null = null;
  onclose: ((code: number) => void) | null = null;
  onerror: (() => void) | null = null;
  sent: unknown[] = [];
  closedByClient = false;
  live = false;
  constructor(
    readonly kind: Transport,
    readonly url: URL,
  ) {}
  send(text: string) {
    this.sent.push(JSON.parse(text));
  }
  close() {
    this.closedByClient = true;
    this.live = false;
  }
  frame(event: unknown) {
    if (this.live) this.onmessage?.(JSON.stringify(event));
  }
  drop(code?: number) {
    this.live = false;
    this.onclose?.(code ?? 0);
  }
}

class FakeServer {
  sockets: FakeSocket[] = [];
  log: StreamEvent[] = [];
  private n = 0;
  resumable = true;
  /** Oldest cursor number the server can still replay from. */
  replayFrom = 0;
  refuse: number | null = null;
  up = true;
  subscriptions: string[] = [];

  get last(): FakeSocket {
    return this.sockets.at(-1)!;
  }

  open = (kind: Transport, url: string): StreamSocket => {
    const socket = new FakeSocket(kind, new URL(url));
    this.sockets.push(socket);
    setTimeout(() => this.accept(socket), 5);
    return socket;
  };

  private accept(socket: FakeSocket) {
    if (socket.closedByClient) return;
    if (!this.up) return socket.drop(1006);
    if (this.refuse !== null) return socket.drop(this.refuse);
    socket.live = true;
    socket.onopen?.();
    const cursor = socket.url.searchParams.get('cursor');
    const head = `${this.n}-0`;
    socket.frame({
      type: 'hello',
      memberId: 'me',
      userId: 'u',
      subscribedConversations: this.subscriptions,
      ...(this.resumable ? { rt: { v: 1, resume: true, workspaceId: 'w', cursor: head } } : {}),
    });
    if (!cursor || !this.resumable) return;
    const from = Number(cursor.split('-')[0]);
    if (from < this.replayFrom) {
      socket.frame({ type: 'resume.resync', reason: 'too_old', cursor: head });
      return;
    }
    const missed = this.log.filter((e) => Number(e._c!.split('-')[0]) > from);
    for (const event of missed) socket.frame(event);
    socket.frame({ type: 'resume.ok', replayed: missed.length, cursor: head });
  }

  publish(event: Omit<StreamEvent, '_c'>): StreamEvent {
    const stamped = { ...event, _c: `${++this.n}-0` } as StreamEvent;
    this.log.push(stamped);
    for (const socket of this.sockets) socket.frame(stamped);
    return stamped;
  }

  restart(downForMs: number) {
    this.up = false;
    for (const socket of this.sockets) if (socket.live) socket.drop(1006);
    setTimeout(() => (this.up = true), downForMs);
  }
}

let server: FakeServer;
let events: StreamEvent[];
let wake: () => void;
let random: number;

function stream(options: { mode?: TransportMode; token?: () => Promise<string> } = {}) {
  const s = new EventStream({
    mode: options.mode ?? 'ws',
    tokenMode: () => options.token !== undefined,
    ticket: options.token ?? (() => Promise.reject(new Error('cookie mode'))),
    baseUrl: (t) => (t === 'ws' ? 'ws://server.test/events' : 'http://server.test/events/stream'),
    openSocket: server.open,
    now: () => Date.now(),
    random: () => random,
    onWake: (cb) => {
      wake = cb;
      return () => {};
    },
  });
  s.on((e) => events.push(e));
  return s;
}

const types = () => events.map((e) => e.type);
const bus = () => events.filter((e) => e.type.startsWith('bus.'));

beforeEach(() => {
  vi.useFakeTimers();
  server = new FakeServer();
  events = [];
  random = 0.5;
});
afterEach(() => vi.useRealTimers());

describe('EventStream', () => {
  it('connects, subscribes on open and delivers events to listeners in order, surviving a throwing one', async () => {
    const s = stream();
    const order: string[] = [];
    s.on(() => {
      throw new Error('broken listener');
    });
    s.on((e) => order.push(e.type));
    s.send({ type: 'subscribe', conversationId: 'c1' });
    s.connect();
    s.connect(); // idempotent while a socket exists
    await vi.advanceTimersByTimeAsync(10);
    expect(server.sockets).toHaveLength(1);
    expect(server.last.url.href).toBe('ws://server.test/events');
    expect(server.last.sent).toEqual([{ type: 'subscribe', conversationId: 'c1' }]);
    s.send({ type: 'subscribe', conversationId: 'c2' });
    expect(server.last.sent).toHaveLength(2);
    server.publish({ type: 'typing', conversationId: 'c1', memberId: 'ann' });
    expect(types()).toEqual(['hello', 'typing']);
    expect(order).toEqual(['hello', 'typing']);
  });

  it('resumes after a server restart: missed events are replayed once, duplicates dropped', async () => {
    const s = stream();
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    const first = server.publish({ type: 'message.new', n: 1 });
    server.restart(3000);
    server.publish({ type: 'message.new', n: 2 }); // happens while the client is away
    await vi.advanceTimersByTimeAsync(30_000);
    expect(server.last.url.searchParams.get('cursor')).toBe(first._c);
    expect(types()).toEqual(['hello', 'message.new', 'hello', 'message.new', 'bus.resumed']);
    expect(bus()).toEqual([{ type: 'bus.resumed', replayed: 1 }]);
    server.last.frame(first); // an old event sent again is a duplicate
    server.last.frame({ type: 'goal.updated' }); // no cursor: always delivered
    expect(events.filter((e) => e.type === 'message.new').map((e) => e.n)).toEqual([1, 2]);
    expect(types().at(-1)).toBe('goal.updated');
  });

  it('resynchronises exactly once, with the gap, when the server has no resume support', async () => {
    server.resumable = false;
    const s = stream();
    const helloTimes: number[] = [];
    s.on((e) => {
      if (e.type === 'hello') helloTimes.push(Date.now());
    });
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    random = 0; // reconnect at once after the drop, then keep failing while down
    const droppedAt = Date.now();
    server.restart(2000);
    await vi.advanceTimersByTimeAsync(2000);
    random = 0.999;
    await vi.advanceTimersByTimeAsync(60_000);
    const resynced = bus().filter((e) => e.type === 'bus.resynced');
    expect(resynced).toHaveLength(1);
    const hello = events.filter((e) => e.type === 'hello').at(-1) as StreamEvent & { at?: number };
    expect(server.last.live).toBe(true);
    // The gap runs from the first drop to the hello, across every failed attempt in between.
    expect(resynced[0]).toEqual({ type: 'bus.resynced', gapMs: helloTimes.at(-1)! - droppedAt });
    expect(helloTimes.at(-1)! - droppedAt).toBeGreaterThanOrEqual(2000);
    expect(hello).toBeDefined();
    expect(s.tracker.last).toBeNull();
  });

  it('resynchronises when the server can no longer replay from the cursor', async () => {
    const s = stream();
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    server.publish({ type: 'x' });
    server.restart(100);
    server.replayFrom = 99;
    await vi.advanceTimersByTimeAsync(5000);
    expect(bus().map((e) => e.type)).toEqual(['bus.resynced']);
    expect(types().filter((t) => t === 'resume.resync')).toEqual([]); // bookkeeping, never delivered
  });

  it('backs off per attempt and resets after a connection that lasted 10 seconds', async () => {
    random = 0.999;
    server.up = false;
    const s = stream();
    s.connect();
    // Each attempt fails 5 ms after it starts; the next one starts after the back-off delay.
    const starts: number[] = [];
    const t0 = Date.now();
    for (let i = 0; i < 4; i++) {
      await vi.advanceTimersByTimeAsync(5);
      starts.push(Date.now() - t0);
      await vi.advanceTimersByTimeAsync(backoffDelay(i, () => random));
    }
    expect(s.attempts).toBe(4);
    expect(starts).toEqual([5, 509, 1513, 3516]);
    server.up = true;
    await vi.advanceTimersByTimeAsync(10);
    expect(server.last.live).toBe(true);
    expect(s.attempts).toBe(4);
    await vi.advanceTimersByTimeAsync(9000);
    server.last.drop(1006); // up only 9 s: the attempt counter keeps growing
    expect(s.attempts).toBe(5);
    await vi.advanceTimersByTimeAsync(40_000);
    expect(server.last.live).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    server.last.drop(1006); // up 10 s: starts again from attempt 0
    expect(s.attempts).toBe(1);
  });

  it('closes a silent connection after 60 seconds and reconnects; pings keep it alive', async () => {
    const s = stream();
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    const first = server.last;
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(50_000);
      first.frame({ type: 'ping' });
    }
    expect(first.closedByClient).toBe(false);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(first.closedByClient).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(first.closedByClient).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(server.sockets.length).toBeGreaterThan(1);
    expect(s.isConnected).toBe(true);
  });

  it('stops for good on 4401 and on a ticket refused with 401', async () => {
    server.refuse = 4401;
    const s = stream();
    s.connect();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(server.sockets).toHaveLength(1);
    expect(bus()).toEqual([{ type: 'bus.unauthorized' }]);

    events = [];
    const ticket = vi.fn(() => Promise.reject(Object.assign(new Error('unauthenticated'), { status: 401 })));
    const t = stream({ token: ticket });
    t.connect();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(ticket).toHaveBeenCalledTimes(1);
    expect(bus()).toEqual([{ type: 'bus.unauthorized' }]);
  });

  it('in token mode asks for a ticket per attempt, retries other ticket failures, and discards a ticket that arrives after disconnect', async () => {
    let answer: (ticket: string) => void = () => {};
    const ticket = vi.fn(() => new Promise<string>((resolve) => (answer = resolve)));
    const s = stream({ token: ticket });
    s.connect();
    s.disconnect();
    answer('late');
    await vi.advanceTimersByTimeAsync(10);
    expect(server.sockets).toHaveLength(0);

    const tickets = ['t 1', 't2'];
    ticket.mockImplementation(() => Promise.resolve(tickets.shift()!));
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    expect(server.last.url.search).toBe('?ticket=t+1'.replace('+', '%20'));
    server.publish({ type: 'x' });
    server.last.drop(1006);
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.last.url.search).toBe('?ticket=t2&cursor=1-0');

    ticket.mockImplementation(() => Promise.reject(Object.assign(new Error('http_503'), { status: 503 })));
    server.last.drop(1006);
    await vi.advanceTimersByTimeAsync(5000);
    expect(ticket.mock.calls.length).toBeGreaterThan(4); // keeps retrying with back-off
  });

  it('reconnects within a second when the browser comes back online', async () => {
    random = 0.999;
    const s = stream();
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    for (let i = 0; i < 6; i++) {
      server.last.drop(1006);
      await vi.advanceTimersByTimeAsync(20);
    }
    server.last.drop(1006); // next delay is close to 30 s
    const before = server.sockets.length;
    wake();
    await vi.advanceTimersByTimeAsync(1000);
    expect(server.sockets.length).toBe(before + 1);
    s.disconnect();
    wake(); // nothing scheduled after disconnect: nothing happens
    await vi.advanceTimersByTimeAsync(60_000);
    expect(server.sockets.length).toBe(before + 1);
  });

  it('disconnect forgets subscriptions and the cursor', async () => {
    const s = stream();
    s.send({ type: 'subscribe', conversationId: 'c1' });
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    server.publish({ type: 'x' });
    s.disconnect();
    expect(server.last.closedByClient).toBe(true);
    s.connect();
    await vi.advanceTimersByTimeAsync(10);
    expect(server.last.url.search).toBe('');
    expect(server.last.sent).toEqual([]);
  });

  describe('over Server-Sent Events', () => {
    it('reconnects once, 300 ms after subscriptions the hello did not list', async () => {
      server.subscriptions = ['c1'];
      const s = stream({ mode: 'sse' });
      s.connect();
      await vi.advanceTimersByTimeAsync(10);
      expect(server.last.url.href).toBe('http://server.test/events/stream');
      s.send({ type: 'subscribe', conversationId: 'c1' });
      await vi.advanceTimersByTimeAsync(1000);
      expect(server.sockets).toHaveLength(1);
      server.publish({ type: 'x' });
      s.send({ type: 'subscribe', conversationId: 'c2' });
      await vi.advanceTimersByTimeAsync(100);
      s.send({ type: 'subscribe', conversationId: 'c3' });
      await vi.advanceTimersByTimeAsync(199);
      expect(server.sockets).toHaveLength(1);
      server.subscriptions = ['c1', 'c2', 'c3'];
      await vi.advanceTimersByTimeAsync(1);
      expect(server.sockets).toHaveLength(2);
      expect(server.sockets[0]!.closedByClient).toBe(true);
      expect(server.last.url.searchParams.get('cursor')).toBe('1-0');
      expect(s.attempts).toBe(0); // a refresh is not a failed attempt
      await vi.advanceTimersByTimeAsync(1000);
      expect(server.sockets).toHaveLength(2);
      expect(bus()).toEqual([
        { type: 'bus.transport', transport: 'sse' },
        { type: 'bus.resumed', replayed: 0 },
      ]);
    });
  });
});

describe('TransportPolicy in auto mode', () => {
  it('switches to SSE after three failures in a row and probes WebSocket again after ten minutes', () => {
    let now = 0;
    const policy = new TransportPolicy('auto', () => now);
    for (let i = 0; i < 2; i++) {
      expect(policy.choose()).toBe('ws');
      policy.failure();
    }
    policy.success(); // a hello resets the count
    for (let i = 0; i < 3; i++) {
      expect(policy.choose()).toBe('ws');
      policy.failure();
    }
    expect(policy.choose()).toBe('sse');
    now = 10 * 60 * 1000 - 1;
    expect(policy.choose()).toBe('sse');
    now += 1;
    expect(policy.choose()).toBe('ws'); // probe
    policy.failure();
    expect(policy.choose()).toBe('sse'); // failed probe restarts the wait
    now += 10 * 60 * 1000;
    expect(policy.choose()).toBe('ws');
    policy.success();
    expect(policy.choose()).toBe('ws');
    expect(policy.current).toBe('ws');
  });

  it('fixed modes never switch', () => {
    for (const mode of ['ws', 'sse'] as const) {
      const policy = new TransportPolicy(mode);
      for (let i = 0; i < 5; i++) policy.failure();
      expect(policy.choose()).toBe(mode);
    }
  });
});

describe('backoffDelay', () => {
  it.each([
    [0, 500],
    [1, 1000],
    [5, 16000],
    [6, 30000],
    [-3, 500],
    [1000, 30000],
  ])('attempt %i draws below %i ms', (attempt, ceiling) => {
    expect(backoffDelay(attempt, () => 0)).toBe(0);
    expect(backoffDelay(attempt, () => 0.999999)).toBe(ceiling - 1);
  });
});
