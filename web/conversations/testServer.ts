// A scripted stand-in for the server's HTTP answers in unit tests: each request waits until the test
// answers it, so the interleavings of loads, events and sends can be played out exactly.
import { vi } from 'vitest';

export interface PendingRequest {
  method: string;
  path: string;
  body: unknown;
  reply(status: number, body?: unknown): Promise<void>;
}

export function scriptedServer() {
  const pending: PendingRequest[] = [];
  const seen: Array<{ method: string; path: string; body: unknown }> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const path = String(url).replace(/^.*\/api/, '');
      const method = init.method ?? 'GET';
      const body = typeof init.body === 'string' ? JSON.parse(init.body) : undefined;
      seen.push({ method, path, body });
      return new Promise<Response>((resolve, reject) => {
        const request: PendingRequest = {
          method,
          path,
          body,
          reply: async (status, answer) => {
            pending.splice(pending.indexOf(request), 1);
            resolve(new Response(answer === undefined ? null : JSON.stringify(answer), { status }));
            await new Promise((r) => setTimeout(r, 0));
          },
        };
        init.signal?.addEventListener('abort', () => {
          pending.splice(pending.indexOf(request), 1);
          reject(new DOMException('aborted', 'AbortError'));
        });
        pending.push(request);
      });
    }),
  );
  return {
    seen,
    /** The oldest unanswered request whose path starts with `prefix`. */
    next(prefix = ''): PendingRequest {
      const found = pending.find((r) => r.path.startsWith(prefix));
      if (!found)
        throw new Error(
          `no pending request for ${prefix}; pending: ${pending.map((r) => r.path).join(', ')}`,
        );
      return found;
    },
    get pending() {
      return pending;
    },
  };
}

export const settle = () => new Promise((r) => setTimeout(r, 0));
