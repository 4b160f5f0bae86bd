// The device-code sign-in loop: start, then poll on a schedule the server may stretch, until the code is
// approved, denied or expires. A proof from a login deep link shortens the current wait to zero.
import { subscribeLoginProof } from './loginProof';

export interface SessionAnswer {
  sessionToken?: string;
  workspaceId?: string | null;
}

export interface DeviceStart {
  deviceCode: string;
  userCode: string;
  verifyUrl: string;
  expiresInSec: number;
  intervalSec: number;
}

export interface DevicePollAnswer extends SessionAnswer {
  status: string;
}

export type FlowResult =
  | { kind: 'approved'; answer: SessionAnswer }
  | { kind: 'expired' }
  | { kind: 'denied' }
  | { kind: 'error'; code: string }
  | { kind: 'aborted' };

export interface DeviceFlowDeps {
  start(): Promise<DeviceStart>;
  poll(body: { deviceCode: string; proof?: string }): Promise<DevicePollAnswer>;
  /** Told once the code is known, before the first poll. */
  onStarted(start: DeviceStart): void;
  signal: AbortSignal;
  now?: () => number;
}

const RATE_LIMIT_EXTRA_MS = 5000;
const BILLING_TOLERANCE = 5;
/** Used when the server's start answer leaves out its interval or lifetime, or sends nonsense. */
export const DEFAULT_INTERVAL_SEC = 5;
export const DEFAULT_EXPIRES_SEC = 600;

/** A server number of seconds, or the fallback when it is missing, not a number or not positive. */
function seconds(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;
}

export function errorCode(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message ? message : 'network_error';
}

/**
 * Waits `ms`, or until woken early or the signal aborts.
 * Returns a function the caller uses to wake the wait early.
 */
function interruptibleSleep(ms: number, signal: AbortSignal): { done: Promise<void>; wake: () => void } {
  let wake = () => {};
  const done = new Promise<void>((resolve) => {
    const timer = setTimeout(finish, ms);
    function finish() {
      clearTimeout(timer);
      signal.removeEventListener('abort', finish);
      resolve();
    }
    wake = finish;
    signal.addEventListener('abort', finish);
  });
  return { done, wake };
}

export async function runDeviceFlow(deps: DeviceFlowDeps): Promise<FlowResult> {
  const now = deps.now ?? Date.now;
  const { signal } = deps;
  let start: DeviceStart;
  try {
    start = await deps.start();
  } catch (error) {
    return signal.aborted ? { kind: 'aborted' } : { kind: 'error', code: errorCode(error) };
  }
  if (signal.aborted) return { kind: 'aborted' };

  const expiresAt = now() + seconds(start.expiresInSec, DEFAULT_EXPIRES_SEC) * 1000;
  deps.onStarted(start);

  let proof: string | undefined;
  let proofSincePoll = false;
  let wakeWait: (() => void) | null = null;
  const unsubscribe = subscribeLoginProof((message) => {
    if (message.userCode.toLowerCase() !== start.userCode.toLowerCase()) return;
    proof = message.proof;
    proofSincePoll = true;
    wakeWait?.();
  });

  try {
    // A server that says 0 still gets a second between polls; one that says nothing gets the default.
    const intervalSec = start.intervalSec === 0 ? 0 : seconds(start.intervalSec, DEFAULT_INTERVAL_SEC);
    let waitMs = Math.max(1000, intervalSec * 1000);
    let billingInARow = 0;
    for (;;) {
      if (now() >= expiresAt) return { kind: 'expired' };
      if (!proofSincePoll) {
        const sleep = interruptibleSleep(waitMs, signal);
        wakeWait = sleep.wake;
        await sleep.done;
        wakeWait = null;
      }
      if (signal.aborted) return { kind: 'aborted' };
      proofSincePoll = false;
      let answer: DevicePollAnswer;
      try {
        answer = await deps.poll(
          proof === undefined ? { deviceCode: start.deviceCode } : { deviceCode: start.deviceCode, proof },
        );
      } catch (error) {
        if (signal.aborted) return { kind: 'aborted' };
        const code = errorCode(error);
        if (code === 'rate_limited') {
          waitMs += RATE_LIMIT_EXTRA_MS;
          continue;
        }
        if (code === 'billing_unavailable') {
          billingInARow += 1;
          if (billingInARow >= BILLING_TOLERANCE) return { kind: 'error', code };
          continue;
        }
        return { kind: 'error', code };
      }
      if (signal.aborted) return { kind: 'aborted' };
      billingInARow = 0;
      if (answer.status === 'approved') return { kind: 'approved', answer };
      if (answer.status === 'expired' || answer.status === 'not_found') return { kind: 'expired' };
      if (answer.status === 'denied') return { kind: 'denied' };
    }
  } finally {
    unsubscribe();
  }
}

export interface GoogleStart {
  id: string;
  url: string;
  ticket: string;
  expiresInSec: number;
}

/** Waits for the login deep link whose user code is exactly the Google start's id; null on expiry or abort. */
export function waitForGoogleProof(
  id: string,
  expiresInSec: number,
  signal: AbortSignal,
): Promise<string | null> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => finish(null), seconds(expiresInSec, DEFAULT_EXPIRES_SEC) * 1000);
    const unsubscribe = subscribeLoginProof((message) => {
      if (message.userCode === id) finish(message.proof);
    });
    const onAbort = () => finish(null);
    signal.addEventListener('abort', onAbort);
    function finish(value: string | null) {
      clearTimeout(timer);
      unsubscribe();
      signal.removeEventListener('abort', onAbort);
      resolve(value);
    }
  });
}

/** The page the user approves the code on, with our hints for where to come back to. */
export function verificationUrl(
  raw: string,
  options: { inShell: boolean; provider: string | null; choose: boolean },
): string {
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return raw;
  }
  if (options.inShell) url.searchParams.set('return', 'brindlow');
  if (options.provider) url.searchParams.set('provider', options.provider);
  if (options.choose && url.pathname === '/activate') {
    const login = new URL('/login', url.origin);
    login.searchParams.set('next', url.pathname + url.search + url.hash);
    if (options.provider === 'google' || options.provider === 'github')
      login.searchParams.set('provider', options.provider);
    return login.toString();
  }
  return url.toString();
}
