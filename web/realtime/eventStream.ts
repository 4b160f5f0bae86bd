// The page's one realtime connection. It reconnects with randomised back-off, resumes from the last
// cursor so missed events are replayed, and tells the application to refetch when the server cannot
// replay. `generation` invalidates asynchronous work (ticket requests) started before a newer
// connect or a disconnect; handlers compare against the current socket so stale closes are ignored.
import { authMode } from '@/api/authMode';
import { buildSettings, type TransportMode } from '@/api/buildSettings';
import { appendQuery, eventsUrl, streamUrl } from '@/api/origin';
import { api } from '@/api/request';
import { backoffDelay } from './backoff';
import type { BusEvent, StreamEvent, StreamListener, SubscribeMessage, Transport } from './events';
import { ResumeTracker } from './resumeTracker';
import { openWebSocket, SseSocket, type StreamSocket } from './sockets';
import { TransportPolicy } from './transportPolicy';
import { decodeFrame } from './wireReader';

export interface EventStreamDeps {
  mode: TransportMode;
  tokenMode(): boolean;
  /** POST "/auth/ws-ticket"; rejects with an error carrying `status` on HTTP failures. */
  ticket(): Promise<string>;
  baseUrl(transport: Transport): string;
  openSocket(transport: Transport, url: string): StreamSocket;
  now(): number;
  random(): number;
  /** Calls back when the browser comes online or the document becomes visible; returns the removal. */
  onWake(callback: () => void): () => void;
}

const WATCHDOG_MS = 60_000;
const STABLE_CONNECTION_MS = 10_000;
const REFRESH_DELAY_MS = 300;
const WAKE_DELAY_MS = 1000;

type Timer = ReturnType<typeof setTimeout>;

/** A text frame is JSON; anything that is not an event object is dropped. */
function decode(data: string | Uint8Array): StreamEvent | null {
  try {
    if (typeof data !== 'string') return decodeFrame(data);
    const parsed: unknown = JSON.parse(data);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    return typeof (parsed as StreamEvent).type === 'string' ? (parsed as StreamEvent) : null;
  } catch {
    return null;
  }
}

function detach(socket: StreamSocket): void {
  socket.onopen = null;
  socket.onmessage = null;
  socket.onclose = null;
  socket.onerror = null;
}

function closeQuietly(socket: StreamSocket): void {
  detach(socket);
  try {
    socket.close();
  } catch {
    /* already closed */
  }
}

export class EventStream {
  readonly tracker = new ResumeTracker();
  readonly policy: TransportPolicy;

  private socket: StreamSocket | null = null;
  private socketKind: Transport = 'ws';
  private connected = false;
  private closed = true;
  private opening = false;
  private generation = 0;
  private attempt = 0;
  private openedAt: number | null = null;
  private disconnectedAt: number | null = null;
  private helloSeen = false;
  private socketGotHello = false;
  private gapMs = 0;
  private readonly subscribed = new Set<string>();
  private helloSubs = new Set<string>();
  private announced: Transport = 'ws';
  private reconnectTimer: Timer | null = null;
  private watchdogTimer: Timer | null = null;
  private refreshTimer: Timer | null = null;
  private wakeSubscribed = false;
  private readonly listeners = new Set<StreamListener>();

  constructor(private readonly deps: EventStreamDeps) {
    this.policy = new TransportPolicy(deps.mode, deps.now);
  }

  get isConnected(): boolean {
    return this.connected;
  }

  /** Reconnect attempt number; zero after a connection that stayed up. */
  get attempts(): number {
    return this.attempt;
  }

  on(listener: StreamListener): () => void {
    // A wrapper keeps registering the same function twice meaningful: each registration gets its own call.
    const entry: StreamListener = (event) => listener(event);
    this.listeners.add(entry);
    return () => this.listeners.delete(entry);
  }

  connect(): void {
    this.closed = false;
    this.clearTimer('reconnectTimer');
    if (!this.wakeSubscribed) {
      this.wakeSubscribed = true;
      this.deps.onWake(() => this.wake());
    }
    if (this.socket || this.opening) return;
    const generation = ++this.generation;
    const kind = this.policy.choose();
    if (!this.deps.tokenMode()) {
      let url: string;
      try {
        url = this.withCursor(this.deps.baseUrl(kind));
      } catch (err) {
        this.urlFailed(err);
        return;
      }
      this.open(kind, url);
      return;
    }
    this.opening = true;
    this.deps.ticket().then(
      (ticket) => {
        if (generation !== this.generation || this.closed) return;
        this.opening = false;
        let url: string;
        try {
          url = this.withCursor(appendQuery(this.deps.baseUrl(kind), 'ticket', ticket));
        } catch (err) {
          this.urlFailed(err);
          return;
        }
        this.open(kind, url);
      },
      (err: unknown) => {
        if (generation !== this.generation) return;
        this.opening = false;
        this.urlFailed(err);
      },
    );
  }

  disconnect(): void {
    this.closed = true;
    this.generation++;
    this.opening = false;
    this.clearTimer('reconnectTimer');
    this.clearTimer('watchdogTimer');
    this.clearTimer('refreshTimer');
    if (this.socket) closeQuietly(this.socket);
    this.socket = null;
    this.connected = false;
    this.tracker.reset();
    this.policy.reset();
    this.subscribed.clear();
    this.helloSubs = new Set();
    this.attempt = 0;
    this.openedAt = null;
    this.disconnectedAt = null;
    this.helloSeen = false;
    this.socketGotHello = false;
    this.gapMs = 0;
    this.announced = 'ws';
  }

  send(message: SubscribeMessage): void {
    if (message.type === 'subscribe' && typeof message.conversationId === 'string') {
      this.subscribed.add(message.conversationId);
    }
    const socket = this.socket;
    if (!socket) return;
    if (this.socketKind === 'ws') {
      if (!this.connected) return; // sent with the others when the socket opens
      try {
        socket.send(JSON.stringify(message));
      } catch {
        /* the next open resends every subscription */
      }
      return;
    }
    if (this.socketGotHello && !this.helloSubs.has(message.conversationId) && this.refreshTimer === null) {
      this.refreshTimer = setTimeout(() => this.refresh(), REFRESH_DELAY_MS);
    }
  }

  private withCursor(url: string): string {
    const cursor = this.tracker.last;
    return cursor === null ? url : appendQuery(url, 'cursor', cursor);
  }

  private urlFailed(err: unknown): void {
    if ((err as { status?: unknown } | null)?.status === 401) {
      this.emit({ type: 'bus.unauthorized' });
      return;
    }
    if (!this.closed) this.scheduleReconnect(backoffDelay(this.attempt++, this.deps.random));
  }

  private scheduleReconnect(delayMs: number): void {
    this.clearTimer('reconnectTimer');
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.connect();
    }, delayMs);
  }

  private open(kind: Transport, url: string): void {
    let socket: StreamSocket;
    try {
      socket = this.deps.openSocket(kind, url);
    } catch {
      this.socket = null;
      this.handleCloseOf(null, 1006);
      return;
    }
    this.socket = socket;
    this.socketKind = kind;
    this.socketGotHello = false;
    this.armWatchdog();
    socket.onopen = () => {
      if (socket !== this.socket) return;
      this.connected = true;
      this.openedAt = this.deps.now();
      this.armWatchdog();
      if (kind !== 'ws') return;
      for (const conversationId of this.subscribed) {
        try {
          socket.send(JSON.stringify({ type: 'subscribe', conversationId }));
        } catch {
          /* resent on the next open */
        }
      }
    };
    socket.onmessage = (data) => {
      if (socket !== this.socket) return;
      this.armWatchdog();
      const event = decode(data);
      if (event) this.handleEvent(event);
    };
    socket.onclose = (code) => this.handleCloseOf(socket, code || 1006);
    socket.onerror = () => {
      try {
        socket.close();
      } catch {
        /* the close handler follows either way */
      }
    };
  }

  private handleEvent(event: StreamEvent): void {
    const now = this.deps.now();
    const reconnected = this.helloSeen && this.disconnectedAt !== null;
    const hello = event.type === 'hello';
    if (hello && reconnected) this.gapMs = now - this.disconnectedAt!;
    const result = this.tracker.track(event, reconnected);
    if (result.deliver) this.deliver(event);
    if (hello) {
      this.helloSeen = true;
      this.disconnectedAt = null;
      this.socketGotHello = true;
      this.policy.success();
      const subs = Array.isArray(event.subscribedConversations) ? event.subscribedConversations : [];
      this.helloSubs = new Set(subs.filter((id): id is string => typeof id === 'string'));
      if (this.socketKind !== this.announced) {
        this.announced = this.socketKind;
        this.emit({ type: 'bus.transport', transport: this.socketKind });
      }
    }
    if (result.signal?.kind === 'resynced') this.emit({ type: 'bus.resynced', gapMs: this.gapMs });
    else if (result.signal?.kind === 'resumed')
      this.emit({ type: 'bus.resumed', replayed: result.signal.replayed });
  }

  private handleCloseOf(socket: StreamSocket | null, code: number): void {
    if (socket !== this.socket) return;
    this.clearTimer('watchdogTimer');
    this.connected = false;
    this.socket = null;
    if (!this.socketGotHello && code !== 4401) this.policy.failure();
    const now = this.deps.now();
    if (this.openedAt !== null && now - this.openedAt >= STABLE_CONNECTION_MS) this.attempt = 0;
    this.openedAt = null;
    // Measured from the first close since the last live connection: failed attempts during an outage
    // must not shorten the gap the application is told about.
    if (this.disconnectedAt === null) this.disconnectedAt = now;
    if (code === 4401) {
      this.emit({ type: 'bus.unauthorized' });
      return;
    }
    if (!this.closed) this.scheduleReconnect(backoffDelay(this.attempt++, this.deps.random));
  }

  private armWatchdog(): void {
    this.clearTimer('watchdogTimer');
    this.watchdogTimer = setTimeout(() => {
      this.watchdogTimer = null;
      const socket = this.socket;
      if (!socket) return;
      closeQuietly(socket);
      this.handleCloseOf(socket, 4000);
    }, WATCHDOG_MS);
  }

  /** The server-sent stream learns subscriptions only at connect time, so a new one means reconnecting. */
  private refresh(): void {
    this.refreshTimer = null;
    const socket = this.socket;
    if (!socket || this.socketKind !== 'sse' || !this.connected) return;
    const missing = [...this.subscribed].some((id) => !this.helloSubs.has(id));
    if (!missing) return;
    closeQuietly(socket);
    this.clearTimer('watchdogTimer');
    this.socket = null;
    this.connected = false;
    this.openedAt = null;
    this.disconnectedAt = this.deps.now();
    this.connect();
  }

  private wake(): void {
    if (this.closed || this.socket || this.opening || this.reconnectTimer === null) return;
    this.scheduleReconnect(Math.floor(this.deps.random() * WAKE_DELAY_MS));
  }

  private clearTimer(name: 'reconnectTimer' | 'watchdogTimer' | 'refreshTimer'): void {
    const timer = this[name];
    if (timer !== null) clearTimeout(timer);
    this[name] = null;
  }

  private deliver(event: StreamEvent): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch {
        /* one listener's failure must not starve the others */
      }
    }
  }

  private emit(event: BusEvent): void {
    this.deliver(event as StreamEvent);
  }
}

function browserWake(callback: () => void): () => void {
  const onVisible = () => {
    if (document.visibilityState === 'visible') callback();
  };
  window.addEventListener('online', callback);
  document.addEventListener('visibilitychange', onVisible);
  return () => {
    window.removeEventListener('online', callback);
    document.removeEventListener('visibilitychange', onVisible);
  };
}

async function fetchTicket(): Promise<string> {
  const answer = await api.post<{ ticket?: unknown }>('/auth/ws-ticket');
  if (typeof answer?.ticket !== 'string' || answer.ticket === '') throw new Error('ws-ticket: no ticket');
  return answer.ticket;
}

export const eventStream = new EventStream({
  mode: buildSettings.transportMode,
  tokenMode: () => authMode() === 'token',
  ticket: fetchTicket,
  baseUrl: (transport) => (transport === 'ws' ? eventsUrl() : streamUrl()),
  openSocket: (transport, url) => (transport === 'ws' ? openWebSocket(url) : new SseSocket(url)),
  now: () => Date.now(),
  random: () => Math.random(),
  onWake: browserWake,
});
