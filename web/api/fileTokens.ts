// Media elements cannot send a bearer header, so in token mode their URLs carry a short-lived file token.
// The manager keeps one fresh token, refreshing it before it runs out and backing off when the server
// does not hand one out.
import { api } from './request';

export interface FileTokenAnswer {
  token?: unknown;
  expiresInSec?: unknown;
}

type Fetcher = () => Promise<FileTokenAnswer>;

const RETRY_BASE_MS = 10_000;
const RETRY_CAP_MS = 60_000;

/** Refresh a minute early for long lifetimes; short ones are refreshed at half-life. */
export function refreshDelayMs(lifetimeSec: number): number {
  return lifetimeSec > 120 ? (lifetimeSec - 60) * 1000 : lifetimeSec * 500;
}

export function retryDelayMs(failures: number): number {
  return Math.min(RETRY_BASE_MS * 2 ** failures, RETRY_CAP_MS);
}

export class FileTokenManager {
  private token: string | null = null;
  private expiresAt = 0;
  private failures = 0;
  private isSettled = false;
  private running = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly fetchToken: Fetcher = () => api.post<FileTokenAnswer>('/auth/file-token')) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    void this.fetch();
  }

  stop(): void {
    this.generation++;
    this.running = false;
    this.token = null;
    this.expiresAt = 0;
    this.failures = 0;
    this.isSettled = false;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.notify();
  }

  /** The token while it is still valid; an expired one is never handed out. */
  current(): string | null {
    return this.token !== null && Date.now() < this.expiresAt ? this.token : null;
  }

  /** True once the first fetch finished, successfully or not. */
  settled(): boolean {
    return this.isSettled;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private async fetch(): Promise<void> {
    const generation = this.generation;
    let answer: FileTokenAnswer | null;
    try {
      answer = await this.fetchToken();
    } catch {
      answer = null;
    }
    if (generation !== this.generation) return;
    const token = answer?.token;
    const lifetime = answer?.expiresInSec;
    if (
      typeof token === 'string' &&
      token !== '' &&
      typeof lifetime === 'number' &&
      Number.isFinite(lifetime) &&
      lifetime > 0
    ) {
      this.token = token;
      this.expiresAt = Date.now() + lifetime * 1000;
      this.failures = 0;
      this.isSettled = true;
      this.notify();
      this.schedule(refreshDelayMs(lifetime));
      return;
    }
    const firstSettle = !this.isSettled;
    this.isSettled = true;
    if (firstSettle) this.notify();
    this.schedule(retryDelayMs(this.failures));
    this.failures++;
  }

  private schedule(delayMs: number): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.fetch();
    }, delayMs);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch {
        /* a broken subscriber must not stop the others */
      }
    }
  }
}

export const fileTokens = new FileTokenManager();
