/**
 * One request in flight per key: values set while one runs are held, and only the latest is sent when it
 * settles. A slider sends many changes; sent all at once, the server could apply them out of order.
 */
export class LatestSender<T> {
  private running = new Set<string>();
  private waiting = new Map<string, T>();

  constructor(private readonly send: (key: string, value: T) => Promise<unknown>) {}

  set(key: string, value: T): void {
    if (this.running.has(key)) {
      this.waiting.set(key, value);
      return;
    }
    this.running.add(key);
    void this.send(key, value)
      .catch(() => undefined)
      .finally(() => {
        this.running.delete(key);
        if (this.waiting.has(key)) {
          const next = this.waiting.get(key) as T;
          this.waiting.delete(key);
          this.set(key, next);
        }
      });
  }
}
