// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CrashReporter } from './crashReporter';
import { FIRST_RUN_KEY, INSTALL_STATE_KEY, markInstallState, UsageReporter } from './usage';

function recorder() {
  const posts: Array<{ path: string; body: Record<string, unknown> }> = [];
  const post = (path: string, body: string) => posts.push({ path, body: JSON.parse(body) });
  return { posts, post };
}

afterEach(() => {
  delete window.__KESTRUNE__;
  vi.unstubAllGlobals();
});

describe('CrashReporter', () => {
  it('sends a report with cut fields and the page path only', () => {
    const { posts, post } = recorder();
    const reporter = new CrashReporter(post);
    window.history.replaceState(null, '', '/c/123?secret=1#frag');
    reporter.setVersion('  0.2.0  ');
    reporter.setVersion('   ');
    expect(reporter.reportError('error', 'N'.repeat(300), 'M'.repeat(3000), 'S'.repeat(17000))).toBe(true);
    const body = posts[0]!.body;
    expect(posts[0]!.path).toBe('/telemetry/crash');
    expect(body).toMatchObject({ errorType: 'error', url: '/c/123', appVersion: '0.2.0', shell: false });
    expect([
      (body.name as string).length,
      (body.message as string).length,
      (body.stack as string).length,
    ]).toEqual([200, 2000, 16000]);
  });

  it('drops the invitation token from the address, the message and the stack', () => {
    const { posts, post } = recorder();
    window.history.replaceState(null, '', '/invite/tok_SECRET-1?x=1');
    const where = 'at http://a.test/invite/tok_SECRET-1/accept (main.js:1)';
    new CrashReporter(post).reportError('error', 'E', `failed on /invite/tok_SECRET-1`, where);
    const body = posts[0]!.body;
    expect(body).toMatchObject({
      url: '/invite/<redacted>',
      message: 'failed on /invite/<redacted>',
      stack: 'at http://a.test/invite/<redacted>/accept (main.js:1)',
    });
    expect(JSON.stringify(body)).not.toContain('SECRET');
  });

  it.each([
    ['all empty', ['', '', '']],
    ['non-text arguments', [1, null, {}]],
    ['ResizeObserver noise', ['Error', 'ResizeObserver loop completed with undelivered notifications.', 's']],
    ['"Script error."', ['Error', 'script error.', '']],
    ['"Script error"', ['Error', 'Script error', '']],
  ])('drops %s', (_name, [name, message, stack]) => {
    const { posts, post } = recorder();
    expect(new CrashReporter(post).reportError('error', name, message, stack)).toBe(false);
    expect(posts).toHaveLength(0);
  });

  it('sends each distinct error once, keyed on the first 200 stack characters, and at most 10 per page', () => {
    const { posts, post } = recorder();
    const reporter = new CrashReporter(post);
    const stack = 'x'.repeat(200);
    expect(reporter.reportError('error', 'E', 'first', stack + 'a')).toBe(true);
    expect(reporter.reportError('error', 'E', 'second', stack + 'b')).toBe(false); // same key
    expect(reporter.reportError('unhandledrejection', 'E', 'first', stack)).toBe(true); // other type
    expect(reporter.reportError('error', 'E', 'no stack', '')).toBe(true);
    expect(reporter.reportError('error', 'E', 'no stack', '')).toBe(false);
    for (let i = 0; posts.length < 10; i++) reporter.reportError('error', 'E', `m${i}`, `s${i}`);
    expect(reporter.reportError('error', 'E', 'eleventh', 'new')).toBe(false);
    expect(posts).toHaveLength(10);
  });

  it('reports uncaught errors and unhandled rejections of the window', () => {
    const { posts, post } = recorder();
    const target = new EventTarget() as unknown as Window;
    const reporter = new CrashReporter(post);
    reporter.install(target);
    reporter.install(target); // once per window
    const error = new TypeError('boom');
    target.dispatchEvent(Object.assign(new Event('error'), { error, message: 'Uncaught TypeError: boom' }));
    target.dispatchEvent(Object.assign(new Event('error'), { error: null, message: 'plain' }));
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: 'just text' }));
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: { message: 42 } }));
    expect(posts.map((p) => [p.body.errorType, p.body.name, p.body.message])).toEqual([
      ['error', 'TypeError', 'boom'],
      ['error', 'Error', 'plain'],
      ['unhandledrejection', 'UnhandledRejection', 'just text'],
      ['unhandledrejection', 'UnhandledRejection', '[object Object]'],
    ]);
  });
});

describe('usage statistics', () => {
  beforeEach(() => window.localStorage.clear());

  it('sends nothing without consent and at most 30 events with it', () => {
    const { posts, post } = recorder();
    const usage = new UsageReporter(undefined, post);
    expect(usage.track('auth.login.clicked', { provider: 'google' })).toBe(false);
    usage.setConsent(true);
    expect(window.localStorage.getItem('kestrune.usageStats')).toBe('1');
    expect(usage.track('auth.login.clicked', { provider: 'google' })).toBe(true);
    expect(posts[0]).toEqual({
      path: '/telemetry/feature',
      body: {
        consent: true,
        feature: 'auth.login.clicked',
        metadata: { provider: 'google' },
        appVersion: '0.1.33',
        os: expect.any(String),
        shell: false,
      },
    });
    for (let i = 0; i < 40; i++) usage.track('auth.login.clicked');
    expect(posts).toHaveLength(30);
    expect(posts[1]!.body).not.toHaveProperty('metadata');
  });

  it('records the install state once: fresh only when storage was empty', () => {
    markInstallState();
    expect(window.localStorage.getItem(INSTALL_STATE_KEY)).toBe('fresh');
    window.localStorage.setItem(INSTALL_STATE_KEY, 'kept');
    markInstallState();
    expect(window.localStorage.getItem(INSTALL_STATE_KEY)).toBe('kept');
    window.localStorage.clear();
    window.localStorage.setItem('bw:theme', 'dark');
    markInstallState();
    expect(window.localStorage.getItem(INSTALL_STATE_KEY)).toBe('existing');
  });

  it.each([
    ['in the shell on a fresh install, once', true, 'fresh', ['app.first_run']],
    ['in a browser, never', false, 'fresh', []],
    ['on an existing install, never', true, 'existing', []],
  ])('sends app.first_run %s', (_name, shell, state, expected) => {
    if (shell) window.__KESTRUNE__ = { invoke: async () => null, listen: async () => () => {} };
    window.localStorage.setItem(INSTALL_STATE_KEY, state);
    const { posts, post } = recorder();
    const usage = new UsageReporter(undefined, post);
    usage.setConsent(true);
    usage.setConsent(false);
    usage.setConsent(true);
    expect(posts.map((p) => p.body.feature)).toEqual(expected);
    if (expected.length) expect(window.localStorage.getItem(FIRST_RUN_KEY)).toBe('1');
  });
});
