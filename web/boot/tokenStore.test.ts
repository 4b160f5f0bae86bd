import { describe, expect, it, vi } from 'vitest';
import type { Bridge } from '@/api/bridge';
import { TokenStore } from './tokenStore';

/** A bridge whose vault calls are recorded and settle only when the test says so. */
function manualVault(initial: unknown = null) {
  const calls: Array<{ command: string; args?: Record<string, unknown>; settle: (error?: string) => void }> =
    [];
  const bridge: Bridge = {
    invoke: <T>(command: string, args?: Record<string, unknown>) => {
      if (command === 'secret_get') return Promise.resolve(initial as T);
      return new Promise<T>((resolve, reject) => {
        calls.push({
          command,
          args,
          settle: (error) => (error ? reject(new Error(error)) : resolve(null as T)),
        });
      });
    },
    listen: () => Promise.resolve(() => {}),
  };
  return { bridge, calls };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('TokenStore', () => {
  it.each([
    ['a stored token', 'tok', 'tok'],
    ['nothing stored', null, null],
    ['an empty string', '', null],
    ['a non-string', 42, null],
  ])('starts from %s', async (_name, stored, expected) => {
    const store = await TokenStore.create(manualVault(stored).bridge, vi.fn());
    expect(store.get()).toBe(expected);
  });

  it('changes the token at once and writes to the vault strictly in call order', async () => {
    const { bridge, calls } = manualVault();
    const store = await TokenStore.create(bridge, vi.fn());
    store.set('a');
    store.clear();
    store.set('b');
    store.set(''); // empty means clear
    expect(store.get()).toBeNull();
    await tick();
    expect(calls.map((c) => c.command)).toEqual(['secret_set']); // the rest wait for the first
    for (let i = 0; i < 4; i++) {
      calls[i]!.settle();
      await tick();
    }
    expect(calls.map((c) => [c.command, c.args?.value])).toEqual([
      ['secret_set', 'a'],
      ['secret_delete', undefined],
      ['secret_set', 'b'],
      ['secret_delete', undefined],
    ]);
  });

  it('goes down once on the first vault failure and stops calling the shell, keeping the token in memory', async () => {
    const { bridge, calls } = manualVault();
    const onDown = vi.fn();
    const store = await TokenStore.create(bridge, onDown);
    store.set('first');
    store.set('second');
    await tick();
    calls[0]!.settle('secret: store failed');
    await store.flush();
    expect(onDown).toHaveBeenCalledExactlyOnceWith('secret: store failed');
    expect(store.isDown).toBe(true);
    store.clear(); // signing out after the failure never reaches the vault
    store.set('third');
    await store.flush();
    expect(calls).toHaveLength(1);
    expect(store.get()).toBe('third');
  });

  it('goes down at once when the stored token cannot be read', async () => {
    const bridge: Bridge = {
      invoke: () => Promise.reject(new Error('secret: timed out')),
      listen: () => Promise.resolve(() => {}),
    };
    const onDown = vi.fn();
    const store = await TokenStore.create(bridge, onDown);
    expect(store.get()).toBeNull();
    expect(onDown).toHaveBeenCalledWith('secret: timed out');
  });
});
