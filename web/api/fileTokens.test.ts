import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FileTokenManager, type FileTokenAnswer } from './fileTokens';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A manager whose fetches answer from a script, one entry per fetch. */
function scripted(answers: Array<FileTokenAnswer | Error>) {
  const fetches: number[] = [];
  const manager = new FileTokenManager(async () => {
    fetches.push(Date.now());
    const next = answers.shift() ?? new Error('no more answers');
    if (next instanceof Error) throw next;
    return next;
  });
  return { manager, fetches };
}

describe('FileTokenManager', () => {
  it.each([
    [100, 50_000],
    [120, 60_000],
    [600, 540_000],
  ])('refreshes a %i s token after %i ms', async (lifetime, delay) => {
    const { manager, fetches } = scripted([
      { token: 't1', expiresInSec: lifetime },
      { token: 't2', expiresInSec: lifetime },
    ]);
    manager.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.current()).toBe('t1');
    await vi.advanceTimersByTimeAsync(delay - 1);
    expect(fetches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetches).toHaveLength(2);
    expect(manager.current()).toBe('t2');
  });

  it('backs off 10, 20, 40 then 60 s on failures, settles once and keeps the last token until expiry', async () => {
    const failures = [new Error('down'), { token: '' }, { token: 'x', expiresInSec: 0 }, new Error('down')];
    const { manager, fetches } = scripted([
      { token: 'good', expiresInSec: 100 },
      ...failures,
      new Error('down'),
    ]);
    const notified = vi.fn();
    manager.subscribe(notified);
    manager.start();
    manager.start(); // already running: no second fetch
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.settled()).toBe(true);
    await vi.advanceTimersByTimeAsync(50_000); // refresh fails from here on
    const t0 = fetches[1]!;
    await vi.advanceTimersByTimeAsync(10_000 + 20_000 + 40_000 + 60_000);
    expect(fetches.slice(1).map((t) => t - t0)).toEqual([0, 10_000, 30_000, 70_000, 130_000]);
    expect(notified).toHaveBeenCalledTimes(1); // the success; failures after settling are silent
    expect(manager.current()).toBeNull(); // 100 s lifetime long past
  });

  it('keeps the previous token through a failed refresh while it is still valid', async () => {
    const { manager } = scripted([{ token: 'keep', expiresInSec: 100 }, new Error('down')]);
    manager.start();
    await vi.advanceTimersByTimeAsync(50_000);
    expect(manager.current()).toBe('keep');
    await vi.advanceTimersByTimeAsync(50_000);
    expect(manager.current()).toBeNull();
  });

  it('a first failure settles the manager so the app stops waiting', async () => {
    const { manager } = scripted([new Error('down')]);
    const notified = vi.fn();
    manager.subscribe(notified);
    manager.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.settled()).toBe(true);
    expect(manager.current()).toBeNull();
    expect(notified).toHaveBeenCalledTimes(1);
  });

  it('ignores an answer that arrives after stop, and forgets everything', async () => {
    let release: (answer: FileTokenAnswer) => void = () => {};
    const manager = new FileTokenManager(() => new Promise((resolve) => (release = resolve)));
    manager.start();
    manager.stop();
    release({ token: 'late', expiresInSec: 600 });
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.current()).toBeNull();
    expect(manager.settled()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
