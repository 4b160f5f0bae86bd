// The shell half of boot: fetch the configuration, adopt the server origin and the vault token, listen to
// the shell's events, tell the shell the page is ready and collect the previous run's native crashes.
import type { SessionTokenSlot } from '@/api/session';
import type { Bridge } from '@/api/bridge';
import type { ShellConfig } from './appStore';
import { TokenStore } from './tokenStore';

export interface CrashRecord {
  name: string;
  message: string;
  stack: string;
  atMs?: number;
}

export interface UpdateErrorInfo {
  stage: string;
  kind: string;
  detail: string;
}

export interface BootCallbacks {
  bridge: Bridge | null;
  setServerOrigin(origin: string): boolean;
  onConfig(config: ShellConfig): void;
  setTokenStore(store: SessionTokenSlot): void;
  onLink(url: string): void;
  onSecretDown(error?: string): void;
  onUpdate(version: string): void;
  onUpdateError?(info: UpdateErrorInfo): void;
  onNativeCrash?(record: CrashRecord): void;
}

export type ShellBootResult =
  | { shell: false }
  | { shell: true; ok: false; error: string }
  | { shell: true; ok: true; config: ShellConfig };

const MAX_CRASH_RECORDS = 5;

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function swallow(action: () => void): void {
  try {
    action();
  } catch {
    /* a failing callback must not stop boot */
  }
}

/** Keeps only well-formed records; the shell's spool is outside input like any other. */
export function crashRecordsFrom(value: unknown): CrashRecord[] {
  if (!Array.isArray(value)) return [];
  const records: CrashRecord[] = [];
  for (const item of value.slice(0, MAX_CRASH_RECORDS)) {
    if (!isObject(item)) continue;
    const { name, message, stack, atMs } = item;
    if (typeof name !== 'string' || typeof message !== 'string' || typeof stack !== 'string') continue;
    records.push(typeof atMs === 'number' ? { name, message, stack, atMs } : { name, message, stack });
  }
  return records;
}

/** "update install failed: download (503)": the status is kept only when it looks like one. */
export function updateErrorMessage(info: UpdateErrorInfo): string {
  const stage = info.stage === 'check' ? 'check' : 'install';
  const status = /^[1-5]\d\d$/.test(info.detail) ? ` (${info.detail})` : '';
  return `update ${stage} failed: ${[...info.kind].slice(0, 40).join('')}${status}`;
}

async function registerListeners(bridge: Bridge, callbacks: BootCallbacks): Promise<void> {
  await bridge.listen('shell://link', (payload) => {
    if (isObject(payload) && typeof payload.url === 'string') callbacks.onLink(payload.url);
  });
  await bridge.listen('shell://secret-down', () => callbacks.onSecretDown());
  await bridge.listen('shell://update', (payload) => {
    if (isObject(payload) && typeof payload.version === 'string') callbacks.onUpdate(payload.version);
  });
  const { onUpdateError } = callbacks;
  if (!onUpdateError) return;
  await bridge.listen('shell://update-error', (payload) => {
    if (!isObject(payload) || typeof payload.kind !== 'string') return;
    const info = {
      stage: typeof payload.stage === 'string' ? payload.stage : 'check',
      kind: payload.kind,
      detail: typeof payload.detail === 'string' ? payload.detail : '',
    };
    swallow(() => onUpdateError(info));
  });
}

export async function bootShell(callbacks: BootCallbacks): Promise<ShellBootResult> {
  const { bridge } = callbacks;
  if (!bridge) return { shell: false };

  let config: ShellConfig;
  try {
    config = await bridge.invoke<ShellConfig>('shell_config');
  } catch (err) {
    return { shell: true, ok: false, error: messageOf(err) };
  }
  swallow(() => callbacks.onConfig(config));
  const origin = isObject(config) && typeof config.serverOrigin === 'string' ? config.serverOrigin : null;
  if (origin === null || !callbacks.setServerOrigin(origin)) {
    return { shell: true, ok: false, error: 'config: server origin rejected' };
  }

  const store = await TokenStore.create(bridge, (error) => callbacks.onSecretDown(error));
  callbacks.setTokenStore(store);

  // Every listener is in place before `shell_ready`: the shell emits the links it held during that call.
  try {
    await registerListeners(bridge, callbacks);
  } catch (err) {
    return { shell: true, ok: false, error: messageOf(err) };
  }

  try {
    await bridge.invoke('shell_ready');
  } catch {
    /* links simply stay with the shell */
  }

  const { onNativeCrash } = callbacks;
  if (onNativeCrash) {
    try {
      const records = crashRecordsFrom(await bridge.invoke<unknown>('crash_take'));
      for (const record of records) swallow(() => onNativeCrash(record));
    } catch {
      /* crash records are best effort */
    }
  }

  return { shell: true, ok: true, config };
}
