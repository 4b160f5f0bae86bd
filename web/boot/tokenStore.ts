// The session token inside the shell, kept in the OS credential vault so a restarted app stays signed in.
// Reads are answered from memory; vault writes run strictly one after another in call order.
import type { SessionTokenSlot } from '@/api/session';
import type { Bridge } from '@/api/bridge';

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export class TokenStore implements SessionTokenSlot {
  private token: string | null = null;
  private down = false;
  private queue: Promise<void> = Promise.resolve();

  private constructor(
    private readonly bridge: Bridge,
    private readonly onSecretDown: (error?: string) => void,
  ) {}

  /** Reads the stored token first; a vault that fails here leaves the user signed out for this run. */
  static async create(bridge: Bridge, onSecretDown: (error?: string) => void): Promise<TokenStore> {
    const store = new TokenStore(bridge, onSecretDown);
    try {
      const stored = await bridge.invoke<unknown>('secret_get');
      store.token = typeof stored === 'string' && stored !== '' ? stored : null;
    } catch (err) {
      store.goDown(err);
    }
    return store;
  }

  get isDown(): boolean {
    return this.down;
  }

  get(): string | null {
    return this.token;
  }

  set(token: string): void {
    if (!token) {
      this.clear();
      return;
    }
    this.token = token;
    this.enqueue('secret_set', { value: token });
  }

  clear(): void {
    this.token = null;
    this.enqueue('secret_delete');
  }

  /** Resolves once every write queued so far has settled. */
  flush(): Promise<void> {
    return this.queue;
  }

  private enqueue(command: 'secret_set' | 'secret_delete', args?: Record<string, unknown>): void {
    this.queue = this.queue.then(async () => {
      // Once the vault failed, further writes would only fail again; the in-memory token carries the run.
      if (this.down) return;
      try {
        await this.bridge.invoke(command, args);
      } catch (err) {
        this.goDown(err);
      }
    });
  }

  private goDown(err: unknown): void {
    if (this.down) return;
    this.down = true;
    try {
      this.onSecretDown(errorText(err));
    } catch {
      /* the banner is best effort */
    }
  }
}
