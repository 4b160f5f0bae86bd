import { describe, expect, it, vi } from 'vitest';
import type { Bridge } from '@/api/bridge';
import { bootShell, updateErrorMessage, type BootCallbacks, type CrashRecord } from './bootShell';

const config = {
  serverOrigin: 'https://chat.example.test',
  apiBase: 'https://chat.example.test/api',
  wsBase: 'wss://chat.example.test/events',
  version: '0.1.33',
  platform: 'linux',
  updatesEnabled: true,
  systemLocales: ['de-AT'],
};

/** A fake shell: records every call in order and lets the test emit events to the registered handlers. */
function fakeShell(answers: Record<string, () => unknown> = {}) {
  const log: string[] = [];
  const handlers = new Map<string, (payload: unknown) => void>();
  const bridge: Bridge = {
    invoke: async <T>(command: string) => {
      log.push(command);
      const answer = answers[command];
      return (answer ? answer() : command === 'shell_config' ? config : null) as T;
    },
    listen: async (event, handler) => {
      log.push(`listen ${event}`);
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  };
  const emit = (event: string, payload: unknown) => handlers.get(event)?.(payload);
  return { bridge, log, emit };
}

function callbacks(bridge: Bridge | null, overrides: Partial<BootCallbacks> = {}) {
  const mocks = {
    bridge,
    setServerOrigin: vi.fn((_origin: string) => true),
    onConfig: vi.fn(),
    setTokenStore: vi.fn(),
    onLink: vi.fn(),
    onSecretDown: vi.fn(),
    onUpdate: vi.fn(),
    onUpdateError: vi.fn(),
    onNativeCrash: vi.fn((_record: CrashRecord) => {}),
  };
  return Object.assign(mocks, overrides) as typeof mocks & BootCallbacks;
}

const crash = (n: number) => ({ name: 'NativePanic', message: `m${n}`, stack: `s${n}`, atMs: n });

describe('bootShell', () => {
  it('in a browser never calls the shell', async () => {
    const cb = callbacks(null);
    await expect(bootShell(cb)).resolves.toEqual({ shell: false });
    expect(cb.setTokenStore).not.toHaveBeenCalled();
  });

  it('registers every listener before shell_ready and takes crashes after it', async () => {
    const shell = fakeShell();
    const cb = callbacks(shell.bridge);
    await expect(bootShell(cb)).resolves.toEqual({ shell: true, ok: true, config });
    expect(shell.log).toEqual([
      'shell_config',
      'secret_get',
      'listen shell://link',
      'listen shell://secret-down',
      'listen shell://update',
      'listen shell://update-error',
      'shell_ready',
      'crash_take',
    ]);
    expect(cb.onConfig).toHaveBeenCalledWith(config);
    expect(cb.setServerOrigin).toHaveBeenCalledWith('https://chat.example.test');
    expect(cb.setTokenStore).toHaveBeenCalledTimes(1);
  });

  it('without optional callbacks skips the update-error listener and crash_take', async () => {
    const shell = fakeShell();
    await bootShell(callbacks(shell.bridge, { onUpdateError: undefined, onNativeCrash: undefined }));
    expect(shell.log).not.toContain('listen shell://update-error');
    expect(shell.log).not.toContain('crash_take');
  });

  it.each([
    [
      'shell_config rejects',
      { shell_config: () => Promise.reject(new Error('config: Insecure')) },
      {},
      'config: Insecure',
    ],
    ['the origin is rejected', {}, { setServerOrigin: vi.fn(() => false) }, 'config: server origin rejected'],
    ['the config is not an object', { shell_config: () => 'nope' }, {}, 'config: server origin rejected'],
  ])('fails boot when %s', async (_name, answers, overrides, error) => {
    const shell = fakeShell(answers);
    const cb = callbacks(shell.bridge, overrides);
    await expect(bootShell(cb)).resolves.toEqual({ shell: true, ok: false, error });
    expect(shell.log).not.toContain('shell_ready');
  });

  it('survives a throwing onConfig and ignores shell_ready and crash_take failures', async () => {
    const shell = fakeShell({
      shell_ready: () => Promise.reject(new Error('x')),
      crash_take: () => Promise.reject(new Error('y')),
    });
    const cb = callbacks(shell.bridge, {
      onConfig: () => {
        throw new Error('bad');
      },
    });
    await expect(bootShell(cb)).resolves.toMatchObject({ shell: true, ok: true });
  });

  it('shows the boot error when a listener cannot be registered', async () => {
    const shell = fakeShell();
    shell.bridge.listen = () => Promise.reject(new Error('listen: denied'));
    await expect(bootShell(callbacks(shell.bridge))).resolves.toEqual({
      shell: true,
      ok: false,
      error: 'listen: denied',
    });
  });

  it.each([
    [
      'seven valid records → the first five',
      [1, 2, 3, 4, 5, 6, 7].map(crash),
      ['m1', 'm2', 'm3', 'm4', 'm5'],
    ],
    [
      'a record without a string stack is skipped',
      [crash(1), { name: 'X', message: 'm', stack: 3 }, crash(3)],
      ['m1', 'm3'],
    ],
    ['arrays and nulls are not records', [[], null, 'text', crash(4)], ['m4']],
    ['not an array', { 0: crash(1) }, []],
    ['five slots are counted before filtering', [null, null, null, null, null, crash(6)], []],
  ])('forwards native crashes: %s', async (_name, records, messages) => {
    const shell = fakeShell({ crash_take: () => records });
    const cb = callbacks(shell.bridge);
    await bootShell(cb);
    expect(cb.onNativeCrash.mock.calls.map(([r]) => r.message)).toEqual(messages);
  });

  it('drops atMs that is not a number and swallows a throwing crash callback', async () => {
    const shell = fakeShell({
      crash_take: () => [{ name: 'N', message: 'm', stack: 's', atMs: 'x' }, crash(2)],
    });
    const seen: unknown[] = [];
    const cb = callbacks(shell.bridge, {
      onNativeCrash: (r) => {
        seen.push(r);
        throw new Error('reporter broke');
      },
    });
    await bootShell(cb);
    expect(seen).toEqual([{ name: 'N', message: 'm', stack: 's' }, crash(2)]);
  });

  it('passes well-formed event payloads on and ignores malformed ones', async () => {
    const shell = fakeShell();
    const cb = callbacks(shell.bridge);
    await bootShell(cb);
    for (const payload of [null, {}, { url: 5 }, 'brindlow://x', { url: 'brindlow://c/w/c' }])
      shell.emit('shell://link', payload);
    for (const payload of [null, { version: 1 }, { version: '0.2.0' }]) shell.emit('shell://update', payload);
    for (const payload of [null, { stage: 'install' }, { kind: 'network', stage: 7, detail: null }]) {
      shell.emit('shell://update-error', payload);
    }
    shell.emit('shell://secret-down', null);
    expect(cb.onLink.mock.calls).toEqual([['brindlow://c/w/c']]);
    expect(cb.onUpdate.mock.calls).toEqual([['0.2.0']]);
    expect(cb.onUpdateError.mock.calls).toEqual([[{ stage: 'check', kind: 'network', detail: '' }]]);
    expect(cb.onSecretDown).toHaveBeenCalledWith();
  });
});

describe('updateErrorMessage', () => {
  it.each([
    ['install', 'download', '503', 'update install failed: download (503)'],
    ['check', 'network', '404', 'update check failed: network (404)'],
    ['verify', 'signature', '', 'update install failed: signature'],
    ['check', 'http', '503 Service Unavailable', 'update check failed: http'],
    ['check', 'http', '099', 'update check failed: http'],
    ['check', 'http', '600', 'update check failed: http'],
    ['check', 'k'.repeat(50), '', `update check failed: ${'k'.repeat(40)}`],
  ])('%s/%s/%s → %s', (stage, kind, detail, message) => {
    expect(updateErrorMessage({ stage, kind, detail })).toBe(message);
  });
});
