// Chooses WebSocket or Server-Sent Events. Some networks break WebSockets; in "auto" mode three failed
// connections in a row switch to the event stream, and WebSocket is probed again every ten minutes.
import type { TransportMode } from '@/api/buildSettings';
import type { Transport } from './events';

export class TransportPolicy {
  current: Transport;
  failures = 0;
  since = 0;
  probing = false;
  readonly limit = 3;
  readonly probeAfter = 10 * 60 * 1000;

  constructor(
    readonly mode: TransportMode,
    private readonly now: () => number = Date.now,
  ) {
    this.current = this.start();
  }

  private start(): Transport {
    return this.mode === 'sse' ? 'sse' : 'ws';
  }

  choose(): Transport {
    if (this.mode !== 'auto') return this.mode;
    if (this.current === 'sse' && this.now() - this.since >= this.probeAfter) {
      this.probing = true;
      return 'ws';
    }
    this.probing = false;
    return this.current;
  }

  /** A hello arrived on a connection of this transport. */
  success(): void {
    this.failures = 0;
    if (this.probing) {
      this.current = 'ws';
      this.probing = false;
    }
  }

  /** A connection closed before its hello (not for being unauthorised). */
  failure(): void {
    if (this.mode !== 'auto') return;
    if (this.probing) {
      this.probing = false;
      this.since = this.now();
      this.failures = 0;
      return;
    }
    this.failures++;
    if (this.failures >= this.limit) {
      this.current = this.current === 'ws' ? 'sse' : 'ws';
      this.failures = 0;
      this.since = this.now();
    }
  }

  reset(): void {
    this.current = this.start();
    this.failures = 0;
    this.since = 0;
    this.probing = false;
  }
}
