// Conversations the member marked unread (here or in another client of the same account). Page state
// only: it starts empty on every load and is never stored.
import { useSyncExternalStore } from 'react';

type Listener = () => void;

export class ManualUnreadSet {
  private ids: ReadonlySet<string> = new Set();
  private readonly listeners = new Set<Listener>();

  add(id: string): void {
    if (this.ids.has(id)) return;
    this.ids = new Set([...this.ids, id]);
    this.emit();
  }

  remove(id: string): void {
    if (!this.ids.has(id)) return;
    const next = new Set(this.ids);
    next.delete(id);
    this.ids = next;
    this.emit();
  }

  has(id: string): boolean {
    return this.ids.has(id);
  }

  /** An unchanging view; a new one after every change. */
  snapshot = (): ReadonlySet<string> => this.ids;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  clear(): void {
    if (this.ids.size === 0) return;
    this.ids = new Set();
    this.emit();
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

export const manualUnread = new ManualUnreadSet();

/** The current set; the component re-renders when it changes. */
export function useManualUnread(): ReadonlySet<string> {
  return useSyncExternalStore(manualUnread.subscribe, manualUnread.snapshot);
}
