import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  inviteSignInRoute,
  isRegistrationOpen,
  mobilePlatform,
  openInAppLink,
  signInMode,
  usageOs,
  type AuthConfig,
} from './modes';
import {
  runDeviceFlow,
  verificationUrl,
  type DevicePollAnswer,
  type DeviceStart,
  type FlowResult,
} from './deviceFlow';
import { publishLoginProof } from './loginProof';
import { forgetAccount, signOut, SIGN_OUT_FLUSH_MS } from './session';
import { inviteViewerState, type InviteViewerInput } from './inviteViewer';
import { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import { setTokenStore, BrowserSessionStore } from '@/api/session';

const err = (status: number) => Object.assign(new Error(`http_${status}`), { status });

describe('sign-in mode', () => {
  it.each<[string, { data?: AuthConfig; isPending?: boolean; error?: unknown }, string]>([
    ['local accounts win', { data: { localAccount: true, mode: 'tarnwick', tarnwickLogin: true } }, 'local'],
    ['platform accounts', { data: { mode: 'tarnwick' } }, 'tarnwick'],
    ['device sign-in beside nothing local', { data: { tarnwickLogin: true } }, 'local+tarnwick'],
    ['nothing offered', { data: {} }, 'local'],
    ['loading', { isPending: true }, 'pending'],
    ['no config endpoint', { error: err(404) }, 'local'],
    ['network failure', { error: new TypeError('Failed to fetch') }, 'unreachable'],
    ['server error', { error: err(500) }, 'unreachable'],
  ])('%s', (_, q, mode) => {
    expect(signInMode({ data: q.data, isPending: q.isPending ?? false, error: q.error ?? null })).toBe(mode);
  });

  it('treats registration as open only when the server says so outside platform-account mode', () => {
    expect(isRegistrationOpen(true, { mode: 'local' })).toBe(true);
    expect(isRegistrationOpen(true, undefined)).toBe(true);
    expect(isRegistrationOpen(true, { mode: 'tarnwick' })).toBe(false);
    expect(isRegistrationOpen(false, {})).toBe(false);
    expect(isRegistrationOpen(undefined, {})).toBe(false);
  });

  it.each<[AuthConfig, boolean, string]>([
    [{ localAccount: true, mode: 'tarnwick' }, true, 'local'],
    [{ mode: 'tarnwick', tarnwickLogin: true }, false, 'tarnwick'],
    [{ mode: 'tarnwick' }, false, 'unavailable'],
    [{ tarnwickLogin: true }, true, 'tarnwick'],
    [{}, true, 'unavailable'],
    [{}, false, 'local'],
  ])('invitation sign-in route for %j (share link %s) is %s', (config, share, route) => {
    expect(inviteSignInRoute(config, share)).toBe(route);
  });
});

describe('platform detection', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 0, 'windows'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 5, 'android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 5, 'ios'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 5, 'ios'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 0, 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 0, 'linux'],
    ['curl/8', 0, 'other'],
  ])('%s with %i touch points → %s', (ua, touch, os) => {
    expect(usageOs(ua, touch)).toBe(os);
  });

  it('builds app links only for phones and plausible tokens', () => {
    const token = 'Abc_def-1234567890';
    expect(mobilePlatform('Mozilla/5.0 (X11; Linux x86_64)', 'Linux x86_64', 0)).toBeNull();
    expect(mobilePlatform('Mozilla/5.0 (Macintosh)', 'MacIntel', 5)).toBe('ios');
    expect(openInAppLink('ios', token)).toBe(`brindlow://invite/${token}`);
    expect(openInAppLink('android', token)).toMatch(
      new RegExp(
        `^intent://invite/${token}#Intent;scheme=brindlow;package=app\\.brindlow\\.mobile;S\\.browser_fallback_url=https%3A%2F%2F.+;end$`,
      ),
    );
    expect(openInAppLink('ios', 'short')).toBeNull();
    expect(openInAppLink(null, token)).toBeNull();
  });
});

describe('verification URL', () => {
  it('marks the shell, the provider and routes invitation approvals through our sign-in', () => {
    expect(
      verificationUrl('https://acct.example/activate?c=1', {
        inShell: true,
        provider: 'github',
        choose: false,
      }),
    ).toBe('https://acct.example/activate?c=1&return=brindlow&provider=github');
    const choose = new URL(
      verificationUrl('https://acct.example/activate?c=1#x', {
        inShell: false,
        provider: 'google',
        choose: true,
      }),
    );
    expect(choose.pathname).toBe('/login');
    expect(choose.searchParams.get('next')).toBe('/activate?c=1&provider=google#x');
    expect(choose.searchParams.get('provider')).toBe('google');
  });
});

describe('device-code polling', () => {
  const start: DeviceStart = {
    deviceCode: 'dc',
    userCode: 'ABCD-EFGH',
    verifyUrl: 'https://a.example/activate',
    expiresInSec: 600,
    intervalSec: 0,
  };

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function flow(answers: Array<DevicePollAnswer | Error>, overrides: Partial<DeviceStart> = {}) {
    const polls: Array<{ at: number; proof?: string }> = [];
    const t0 = Date.now();
    const abort = new AbortController();
    let done: FlowResult | null = null;
    const promise = runDeviceFlow({
      signal: abort.signal,
      start: async () => ({ ...start, ...overrides }),
      onStarted: () => {},
      poll: async (body) => {
        polls.push({ at: Date.now() - t0, proof: body.proof });
        const next = answers.shift() ?? { status: 'pending' };
        if (next instanceof Error) throw next;
        return next;
      },
    }).then((r) => (done = r));
    return { polls, abort, promise, result: () => done };
  }

  it('waits at least one second between polls even when the server says 0', async () => {
    const f = flow([{ status: 'pending' }, { status: 'approved', sessionToken: 't' }]);
    await vi.advanceTimersByTimeAsync(999);
    expect(f.polls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(f.polls.map((p) => p.at)).toEqual([1000]);
    await vi.advanceTimersByTimeAsync(1000);
    await f.promise;
    expect(f.result()).toEqual({ kind: 'approved', answer: { status: 'approved', sessionToken: 't' } });
  });

  it('stretches the wait by five seconds per rate limit', async () => {
    const limited = () => new Error('rate_limited');
    const f = flow([limited(), limited(), limited(), { status: 'denied' }], { intervalSec: 2 });
    await vi.advanceTimersByTimeAsync(60_000);
    await f.promise;
    const gaps = f.polls.map((p, i) => p.at - (i ? f.polls[i - 1].at : 0));
    expect(gaps).toEqual([2000, 7000, 12000, 17000]);
    expect(f.result()).toEqual({ kind: 'denied' });
  });

  it('tolerates four billing outages in a row but not five, and a good poll resets the count', async () => {
    const billing = () => new Error('billing_unavailable');
    const f = flow([
      billing(),
      billing(),
      billing(),
      billing(),
      { status: 'pending' },
      billing(),
      billing(),
      billing(),
      billing(),
      billing(),
    ]);
    await vi.advanceTimersByTimeAsync(20_000);
    await f.promise;
    expect(f.polls).toHaveLength(10);
    expect(f.result()).toEqual({ kind: 'error', code: 'billing_unavailable' });
  });

  it('polls at once when a proof arrives, with any letter case of the code, and keeps sending it', async () => {
    const f = flow([{ status: 'pending' }, { status: 'pending' }, { status: 'approved' }], {
      intervalSec: 30,
    });
    await vi.advanceTimersByTimeAsync(100);
    publishLoginProof({ userCode: 'other', proof: 'nope' });
    publishLoginProof({ userCode: 'abcd-efgh', proof: 'p'.repeat(32) });
    await vi.advanceTimersByTimeAsync(0);
    expect(f.polls).toEqual([{ at: 100, proof: 'p'.repeat(32) }]);
    await vi.advanceTimersByTimeAsync(60_000);
    await f.promise;
    expect(f.polls.every((p) => p.proof === 'p'.repeat(32))).toBe(true);
  });

  it('makes one more poll after the expiry passes during a wait', async () => {
    const approved = flow([{ status: 'approved' }], { expiresInSec: 1, intervalSec: 5 });
    await vi.advanceTimersByTimeAsync(5000);
    await approved.promise;
    expect(approved.result()?.kind).toBe('approved');

    const late = flow([{ status: 'pending' }], { expiresInSec: 1, intervalSec: 5 });
    await vi.advanceTimersByTimeAsync(5000);
    await late.promise;
    expect(late.polls).toHaveLength(1);
    expect(late.result()).toEqual({ kind: 'expired' });
  });

  it.each([
    [{ status: 'expired' }, { kind: 'expired' }],
    [{ status: 'not_found' }, { kind: 'expired' }],
    [new Error('invalid_token'), { kind: 'error', code: 'invalid_token' }],
  ])('ends on %j', async (answer, result) => {
    const f = flow([answer as DevicePollAnswer | Error]);
    await vi.advanceTimersByTimeAsync(1000);
    await f.promise;
    expect(f.result()).toEqual(result);
  });

  it.each([
    ['missing', undefined],
    ['not a number', 'soon'],
    ['negative', -3],
  ])('falls back to safe numbers when the interval and expiry are %s', async (_label, value) => {
    const f = flow([], { intervalSec: value as number, expiresInSec: value as number });
    await vi.advanceTimersByTimeAsync(4999);
    expect(f.polls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(f.polls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(600_000);
    await f.promise;
    expect(f.polls).toHaveLength(120);
    expect(f.result()).toEqual({ kind: 'expired' });
  });

  it('drops the result of an aborted flow', async () => {
    const f = flow([{ status: 'approved' }], { intervalSec: 5 });
    await vi.advanceTimersByTimeAsync(100);
    f.abort.abort();
    await f.promise;
    expect(f.polls).toHaveLength(0);
    expect(f.result()).toEqual({ kind: 'aborted' });
  });
});

describe('sign-out', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', async () => new Response(null, { status: 204 }));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    setTokenStore(new BrowserSessionStore());
  });

  /** A vault slot whose pending delete settles when the test says so, or never. */
  function slowVault() {
    let settle = () => {};
    const flushed = new Promise<void>((resolve) => (settle = resolve));
    let token: string | null = 'tok';
    setTokenStore({ get: () => token, set() {}, clear: () => void (token = null), flush: () => flushed });
    return { settle };
  }

  it.each([
    ['once the vault has dropped the token', 200, 200],
    ['at the cap when the vault never answers', null, SIGN_OUT_FLUSH_MS],
  ])('reloads %s', async (_label, settleAt, reloadAt) => {
    const vault = slowVault();
    const reloads: Array<{ path: string; at: number }> = [];
    const t0 = Date.now();
    const done = signOut((path) => reloads.push({ path, at: Date.now() - t0 }));
    if (settleAt !== null) setTimeout(vault.settle, settleAt);
    await vi.advanceTimersByTimeAsync(settleAt === null ? SIGN_OUT_FLUSH_MS - 1 : settleAt - 1);
    expect(reloads).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(reloads).toEqual([{ path: '/login', at: reloadAt }]);
  });
});

describe('invitation viewer', () => {
  const email: InviteViewerInput = {
    signedIn: true,
    shareLink: false,
    localAccounts: true,
    alreadyMember: false,
    emailMatches: true,
    emailVerified: false,
  };
  const link: InviteViewerInput = { ...email, shareLink: true, emailMatches: false };

  it.each<[string, Partial<InviteViewerInput> & { base: InviteViewerInput }, string]>([
    ['signed out', { base: link, signedIn: false }, 'signedOut'],
    [
      'a member, even unverified and on the wrong address',
      { base: email, alreadyMember: true, emailMatches: false },
      'member',
    ],
    ['an unverified account on a share link', { base: link }, 'needsVerification'],
    ['a verified account on a share link, any address', { base: link, emailVerified: true }, 'canJoin'],
    [
      'an unverified account on a share link without local accounts',
      { base: link, localAccounts: false },
      'canJoin',
    ],
    ['an unverified account on its own email invitation', { base: email }, 'canJoin'],
    ['another account on an email invitation', { base: email, emailMatches: false }, 'wrongAccount'],
    ['an email invitation the server could not match', { base: email, emailMatches: undefined }, 'undecided'],
  ])('%s', (_label, { base, ...change }, state) => {
    expect(inviteViewerState({ ...base, ...change })).toBe(state);
  });

  it('forgets the previous account but keeps the invitation preview after changing account', () => {
    const client = new QueryClient();
    const preview = { kind: 'link', workspace: { name: 'Team' } };
    client.setQueryData(queryKeys.invite('tok'), preview);
    client.setQueryData(queryKeys.invite('other'), { kind: 'email' });
    client.setQueryData(queryKeys.me(), { user: { id: 'u1' } });
    client.setQueryData(queryKeys.members(), { humans: [{ id: 'h1' }], agents: [] });
    client.setQueryData(queryKeys.messages('c1'), { pages: [] });
    forgetAccount(client, 'tok');
    expect(client.getQueryData(queryKeys.invite('tok'))).toEqual(preview);
    expect(client.getQueryData(queryKeys.me())).toBeNull();
    expect(
      client
        .getQueryCache()
        .getAll()
        .map((q) => q.queryKey),
    ).toHaveLength(2);
  });
});
