// Decides, per event, whether listeners see it and whether the client must refetch: after a reconnect the
// server either replays from our cursor ("resume.ok") or says it cannot ("resume.resync").
import { compareCursors, isCursor } from './cursor';
import type { StreamEvent } from './events';

export type ResumeSignal = { kind: 'resynced' } | { kind: 'resumed'; replayed: number } | null;

export interface TrackResult {
  deliver: boolean;
  signal: ResumeSignal;
}

const RESYNCED: ResumeSignal = { kind: 'resynced' };

function resumeInfo(event: StreamEvent): { cursor: unknown } | null {
  const rt = event.rt as { v?: unknown; resume?: unknown; cursor?: unknown } | undefined | null;
  return rt && typeof rt === 'object' && rt.v === 1 && rt.resume ? { cursor: rt.cursor } : null;
}

export class ResumeTracker {
  /** The newest cursor seen, or null. */
  last: string | null = null;

  track(event: StreamEvent, reconnected: boolean): TrackResult {
    switch (event.type) {
      case 'hello': {
        const rt = resumeInfo(event);
        if (!rt) {
          this.last = null;
          return { deliver: true, signal: reconnected ? RESYNCED : null };
        }
        // The server follows with resume.ok or resume.resync; that answer carries the signal.
        if (reconnected && this.last !== null) return { deliver: true, signal: null };
        if (isCursor(rt.cursor)) this.last = rt.cursor;
        return { deliver: true, signal: reconnected ? RESYNCED : null };
      }
      case 'resume.ok': {
        const cursor = event.cursor;
        if (isCursor(cursor) && (this.last === null || compareCursors(cursor, this.last) > 0))
          this.last = cursor;
        const replayed = typeof event.replayed === 'number' ? event.replayed : 0;
        return { deliver: false, signal: { kind: 'resumed', replayed } };
      }
      case 'resume.resync':
        this.last = isCursor(event.cursor) ? event.cursor : null;
        return { deliver: false, signal: RESYNCED };
      default: {
        const cursor = event._c;
        if (!isCursor(cursor)) return { deliver: true, signal: null };
        if (this.last !== null && compareCursors(cursor, this.last) <= 0)
          return { deliver: false, signal: null };
        this.last = cursor;
        return { deliver: true, signal: null };
      }
    }
  }

  reset(): void {
    this.last = null;
  }
}
