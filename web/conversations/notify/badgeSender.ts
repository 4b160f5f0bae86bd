// Sends the icon count to the shell only when it changed. The first value (even 0) always goes out,
// because the shell may still show a count from before this page loaded.
export class BadgeSender {
  private last = -1;

  constructor(private readonly send: (count: number) => void) {}

  push(count: number): void {
    if (count === this.last) return;
    this.last = count;
    this.send(count);
  }
}
