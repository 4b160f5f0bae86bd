// The two transports behind one small socket interface, so the stream's state machine does not care
// which one carries its frames.
import { SseLineParser } from './sseParser';

export interface StreamSocket {
  onopen: (() => void) | null;
  onmessage: ((data: string | Uint8Array) => void) | null;
  onclose: ((code: number) => void) | null;
  onerror: (() => void) | null;
  send(text: string): void;
  close(): void;
}

/** A browser WebSocket; binary frames arrive as byte arrays, no subprotocol is requested. */
export function openWebSocket(url: string): StreamSocket {
  const ws = new WebSocket(url);
  ws.binaryType = 'arraybuffer';
  const socket: StreamSocket = {
    onopen: null,
    onmessage: null,
    onclose: null,
    onerror: null,
    send: (text) => ws.send(text),
    close: () => ws.close(),
  };
  ws.onopen = () => socket.onopen?.();
  ws.onmessage = (event: MessageEvent) => {
    const data: unknown = event.data;
    socket.onmessage?.(typeof data === 'string' ? data : new Uint8Array(data as ArrayBuffer));
  };
  ws.onclose = (event: CloseEvent) => socket.onclose?.(event.code || 1006);
  ws.onerror = () => socket.onerror?.();
  return socket;
}

/** `{"type":"bye"` with nothing in between: the server's farewell, which carries the close code. */
const FAREWELL_PREFIX = '{"type":"bye"';

/**
 * The event stream over a streaming GET. It cannot carry client messages; the server subscribes it at
 * connect time. Closing it from the client aborts the request and reports no close.
 */
export class SseSocket implements StreamSocket {
  onopen: (() => void) | null = null;
  onmessage: ((data: string | Uint8Array) => void) | null = null;
  onclose: ((code: number) => void) | null = null;
  onerror: (() => void) | null = null;
  private readonly abort = new AbortController();
  private closedByClient = false;
  private closeCode = 1006;

  constructor(
    url: string,
    private readonly fetchImpl: typeof fetch = (input, init) => fetch(input, init),
  ) {
    void this.run(url);
  }

  send(): void {
    /* nothing travels upstream on this transport */
  }

  close(): void {
    this.closedByClient = true;
    this.abort.abort();
  }

  private finish(code: number): void {
    if (this.closedByClient) return;
    this.closedByClient = true;
    this.onclose?.(code);
  }

  private deliver = (data: string): void => {
    if (data.startsWith(FAREWELL_PREFIX)) {
      try {
        const farewell = JSON.parse(data) as { code?: unknown };
        if (typeof farewell.code === 'number') this.closeCode = farewell.code;
        return;
      } catch {
        /* not a farewell after all: deliver it like any other frame */
      }
    }
    this.onmessage?.(data);
  };

  private async run(url: string): Promise<void> {
    let response: Response;
    try {
      response = await this.fetchImpl(url, {
        headers: { accept: 'text/event-stream' },
        cache: 'no-store',
        credentials: 'include',
        signal: this.abort.signal,
      });
    } catch {
      this.finish(1006);
      return;
    }
    if (this.closedByClient) return;
    if (response.status !== 200 || !response.body) {
      this.finish(response.status === 401 ? 4401 : 1006);
      return;
    }
    this.onopen?.();
    const parser = new SseLineParser(this.deliver);
    const reader = response.body.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done || this.closedByClient) break;
        parser.pushBytes(value);
      }
    } catch {
      /* a failed body ends the stream like a finished one */
    }
    this.finish(this.closeCode);
  }
}
