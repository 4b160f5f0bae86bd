// The page's side of the shell bridge. The shell injects one global before any page script runs; its
// presence is what tells the client it lives inside the desktop program rather than a browser tab.

export interface Bridge {
  /** Calls a shell command; rejects with the shell's error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Registers a handler for a shell event; resolves with its removal once the registration is in place. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

interface InjectedBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __KESTRUNE__?: InjectedBridge;
  }
}

function injected(): InjectedBridge | null {
  if (typeof window === 'undefined') return null;
  const candidate = window.__KESTRUNE__;
  return candidate && typeof candidate.invoke === 'function' && typeof candidate.listen === 'function'
    ? candidate
    : null;
}

export function detectShell(): boolean {
  return injected() !== null;
}

/** The shell rejects with a plain string; anything else is turned into text so callers see one shape. */
function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/** Wraps the injected global so every rejection carries an `Error` whose message is the shell's text. */
export function loadBridge(): Bridge {
  const raw = injected();
  if (!raw) throw new Error('bridge: not inside the shell');
  return {
    invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      let pending: Promise<unknown>;
      try {
        pending = args === undefined ? raw.invoke(command) : raw.invoke(command, args);
      } catch (err) {
        return Promise.reject(new Error(errorText(err)));
      }
      return Promise.resolve(pending).then(
        (value) => value as T,
        (reason: unknown) => Promise.reject(new Error(errorText(reason))),
      );
    },
    listen(event, handler) {
      try {
        return Promise.resolve(raw.listen(event, handler)).catch((reason: unknown) =>
          Promise.reject(new Error(errorText(reason))),
        );
      } catch (err) {
        return Promise.reject(new Error(errorText(err)));
      }
    },
  };
}

let current: Bridge | null = null;

/** The bridge handle created at boot, or null outside the shell. */
export function getBridge(): Bridge | null {
  return current;
}

export function setBridge(bridge: Bridge | null): void {
  current = bridge;
}
