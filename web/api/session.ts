// The single place the API client reads the bearer token from. Boot swaps the browser implementation for
// the vault-backed one inside the shell; everything else only sees `sessionToken`.

export interface SessionTokenSlot {
  get(): string | null;
  set(token: string): void;
  clear(): void;
  /** Resolves once every write started so far has reached its storage; absent where writes are immediate. */
  flush?(): Promise<void>;
}

export const SESSION_STORAGE_KEY = 'kestrune.session';

/**
 * Keeps the token in local storage with an in-memory copy. Storage that throws (private windows, a full
 * quota) is marked unusable so reads fall back to memory and the user stays signed in for this page.
 */
export class BrowserSessionStore implements SessionTokenSlot {
  private memory: string | null = null;
  private storageUsable = true;

  get(): string | null {
    if (!this.storageUsable) return this.memory;
    try {
      const stored = window.localStorage.getItem(SESSION_STORAGE_KEY);
      this.memory = stored;
      return stored;
    } catch {
      this.storageUsable = false;
      return this.memory;
    }
  }

  set(token: string): void {
    this.memory = token;
    try {
      window.localStorage.setItem(SESSION_STORAGE_KEY, token);
      this.storageUsable = true;
    } catch {
      this.storageUsable = false;
    }
  }

  clear(): void {
    this.memory = null;
    try {
      window.localStorage.removeItem(SESSION_STORAGE_KEY);
    } catch {
      this.storageUsable = false;
    }
  }
}

let slot: SessionTokenSlot = new BrowserSessionStore();

/** Replaces the slot's implementation; boot does this once inside the shell. */
export function setTokenStore(next: SessionTokenSlot): void {
  slot = next;
}

export const sessionToken: Required<SessionTokenSlot> = {
  get: () => slot.get(),
  set: (token) => slot.set(token),
  clear: () => slot.clear(),
  flush: () => slot.flush?.() ?? Promise.resolve(),
};
