import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { api, cookieFrom, outboxLink, serverBin, signUp, startServer } from './helpers.mjs';

let server;
before(async () => {
  server = await startServer(['--dev']);
});
after(() => server.stop());

describe('server settings', () => {
  test('auth config and registration reflect the options', async () => {
    const config = await api(server, 'GET', '/auth/config');
    assert.equal(config.status, 200);
    assert.deepEqual(config.body, { mode: 'local', localAccount: true, tarnwickLogin: false, googleLogin: true, appleWebLogin: true, inviteLinks: true, memberPolicy: 'open', uploadLimitBytes: 25 * 1024 * 1024, billing: false });
    assert.deepEqual((await api(server, 'GET', '/auth/registration-open')).body, { open: true });

    const closed = await startServer(['--registration', 'closed']);
    try {
      assert.deepEqual((await api(closed, 'GET', '/auth/registration-open')).body, { open: false });
      assert.equal((await api(closed, 'GET', '/auth/config')).body.googleLogin, false);
      const refused = await api(closed, 'POST', '/auth/signup', {
        body: { email: 'x@example.com', password: 'long enough pw', name: 'X', handle: 'xx', workspaceName: 'T', session: 'token' },
      });
      assert.deepEqual([refused.status, refused.body.error], [403, 'registration_closed']);
    } finally {
      await closed.stop();
    }
  });
});

describe('sign-up and sign-in', () => {
  test('sign-up in token mode answers a token and a Me with the new admin workspace', async () => {
    const u = await signUp(server);
    assert.equal(u.me.spectator, false);
    assert.equal(u.me.user.email, u.email);
    assert.equal(u.me.user.emailVerified, false);
    assert.equal(u.me.user.uiLanguage, null);
    assert.equal(u.me.workspaces.length, 1);
    assert.equal(u.me.workspaces[0].role, 'admin');
    assert.equal(u.me.workspaceId, u.me.workspaces[0].id);
    assert.ok(u.me.memberId);
    for (const key of ['id', 'name', 'handle', 'avatarUrl', 'statusEmoji', 'statusText', 'statusExpiresAt']) assert.ok(key in u.me.user, key);
    for (const key of ['mission', 'budgetUsdMonth']) assert.ok(key in u.me.workspaces[0], key);
    const conversations = await api(server, 'GET', '/conversations', { token: u.token });
    assert.deepEqual(conversations.body.conversations.map((c) => c.name), ['general']);
  });

  test('cookie mode sets an HttpOnly Lax cookie and never answers a token', async () => {
    const u = await signUp(server);
    const res = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    assert.equal(res.status, 200);
    assert.equal(res.body.sessionToken, undefined);
    const setCookie = res.headers.get('set-cookie');
    assert.match(setCookie, /HttpOnly/);
    assert.match(setCookie, /SameSite=Lax/);
    assert.doesNotMatch(setCookie, /Secure/); // plain HTTP on loopback
    const me = await api(server, 'GET', '/me', { cookie: cookieFrom(res) });
    assert.equal(me.body.user.email, u.email);
  });

  test('bad sign-in and sign-up input gets a clear code, never a 401', async () => {
    const u = await signUp(server);
    const cases = [
      ['login wrong password', '/auth/login', { email: u.email, password: 'not the password', session: 'token' }, 400, 'invalid_credentials'],
      ['login unknown email', '/auth/login', { email: 'nobody@example.com', password: 'whatever123', session: 'token' }, 400, 'invalid_credentials'],
      ['login missing email', '/auth/login', { password: 'whatever123' }, 400, 'validation'],
      ['login email wrong type', '/auth/login', { email: 42, password: 'whatever123' }, 400, 'validation'],
      ['bad session mode', '/auth/login', { email: u.email, password: u.password, session: 'jwt' }, 400, 'validation'],
      ['signup taken email', '/auth/signup', { email: u.email, password: 'long enough', name: 'N', handle: 'fresh1', workspaceName: 'W' }, 409, 'email_in_use'],
      ['signup taken handle', '/auth/signup', { email: 'new1@example.com', password: 'long enough', name: 'N', handle: u.handle, workspaceName: 'W' }, 409, 'handle_in_use'],
      ['handle too short', '/auth/register', { email: 'new2@example.com', password: 'long enough', name: 'N', handle: 'a' }, 400, 'invalid_handle'],
      ['handle too long', '/auth/register', { email: 'new3@example.com', password: 'long enough', name: 'N', handle: 'a'.repeat(41) }, 400, 'invalid_handle'],
      ['handle with space', '/auth/register', { email: 'new4@example.com', password: 'long enough', name: 'N', handle: 'a b' }, 400, 'invalid_handle'],
      ['short password', '/auth/register', { email: 'new5@example.com', password: 'short', name: 'N', handle: 'okhandle' }, 400, 'validation'],
      ['name too long', '/auth/register', { email: 'new6@example.com', password: 'long enough', name: 'n'.repeat(101), handle: 'okhandle2' }, 400, 'validation'],
      ['bad email', '/auth/register', { email: 'not-an-email', password: 'long enough', name: 'N', handle: 'okhandle3' }, 400, 'validation'],
      // Control and reordering characters would forge log lines or mail headers.
      ['email with CR LF', '/auth/register', { email: 'a\r\n[server] x@example.com', password: 'long enough', name: 'N', handle: 'okhandle5' }, 400, 'validation'],
      ['email with NUL', '/auth/register', { email: 'a\u0000b@example.com', password: 'long enough', name: 'N', handle: 'okhandle6' }, 400, 'validation'],
      ['email with ESC', '/auth/register', { email: 'a\u001b[31m@example.com', password: 'long enough', name: 'N', handle: 'okhandle7' }, 400, 'validation'],
      ['email with RTL override', '/auth/register', { email: 'a\u202emoc.x@example.com', password: 'long enough', name: 'N', handle: 'okhandle8' }, 400, 'validation'],
      ['invite email with LF', '/auth/accept-invite', { token: 'x', email: 'a\n@example.com', password: 'long enough', name: 'N', handle: 'okhandle9' }, 400, 'validation'],
      ['missing workspace name', '/auth/signup', { email: 'new7@example.com', password: 'long enough', name: 'N', handle: 'okhandle4' }, 400, 'validation'],
    ];
    for (const [name, path, body, status, code] of cases) {
      const res = await api(server, 'POST', path, { body });
      assert.deepEqual([res.status, res.body?.error], [status, code], name);
    }
    const notJson = await api(server, 'POST', '/auth/login', { raw: '{nope', headers: { 'content-type': 'application/json' } });
    assert.deepEqual([notJson.status, notJson.body.error], [400, 'validation']);
  });

  test('handles at the 2 and 40 character limits are accepted and lower-cased', async () => {
    const two = await signUp(server, { handle: 'Q9' });
    assert.equal(two.me.user.handle, 'q9');
    const forty = await signUp(server, { handle: 'h'.repeat(40) });
    assert.equal(forty.me.user.handle, 'h'.repeat(40));
  });

  test('logout ends the session: the old token answers 401, public routes still work with it', async () => {
    const u = await signUp(server);
    assert.equal((await api(server, 'POST', '/auth/logout', { token: u.token })).status, 204);
    assert.deepEqual(await api(server, 'GET', '/me', { token: u.token }).then((r) => [r.status, r.body.error]), [401, 'unauthenticated']);
    assert.equal((await api(server, 'GET', '/me', { token: 'made-up' })).status, 401);
    assert.equal((await api(server, 'GET', '/me')).status, 401);
    // A stale token does not stop a fresh sign-in.
    const again = await api(server, 'POST', '/auth/login', { token: u.token, body: { email: u.email, password: u.password, session: 'token' } });
    assert.equal(again.status, 200);
  });

  test('register creates an account without a workspace', async () => {
    const res = await api(server, 'POST', '/auth/register', {
      body: { email: 'solo@example.com', password: 'long enough', name: 'Solo', handle: 'solo', session: 'token' },
    });
    assert.equal(res.status, 200);
    assert.equal(res.body.workspaceId, null);
    const me = await api(server, 'GET', '/me', { token: res.body.sessionToken });
    assert.deepEqual([me.body.workspaceId, me.body.memberId, me.body.workspaces], [null, null, []]);
    assert.equal((await api(server, 'GET', '/conversations', { token: res.body.sessionToken })).body.error, 'no_workspace_selected');
  });

  test('sign-in attempts are limited per account and address, without locking the owner out elsewhere', async () => {
    const u = await signUp(server);
    const other = await signUp(server);
    const login = (email, password, localAddress) => loginFrom(email, password, localAddress);
    for (let attempt = 1; attempt <= 10; attempt += 1) {
      const res = await login(u.email, 'wrong password');
      assert.deepEqual([res.status, res.body.error], [400, 'invalid_credentials'], `attempt ${attempt}`);
    }
    const cases = [
      ['the eleventh wrong attempt', u.email, 'wrong password', undefined, 429],
      ['the right password from the same address', u.email, u.password, undefined, 429],
      ['the owner from another address', u.email, u.password, '127.0.0.2', 200],
      ['another account from the same address', other.email, other.password, undefined, 200],
    ];
    for (const [name, email, password, from, status] of cases) {
      const res = await login(email, password, from);
      assert.equal(res.status, status, name);
      if (status === 429) assert.equal(res.body.error, 'rate_limited', name);
    }
  });
});

// A sign-in sent from a chosen loopback address (the whole 127/8 block reaches the server).
function loginFrom(email, password, localAddress) {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ email, password, session: 'token' });
    const req = http.request(
      { host: '127.0.0.1', port: server.port, path: '/api/auth/login', method: 'POST', localAddress, headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) } },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(text) }));
      },
    );
    req.setTimeout(10000, () => req.destroy(new Error('sign-in timed out')));
    req.on('error', reject);
    req.end(body);
  });
}

describe('language', () => {
  test('stores a registry code or "system" and refuses anything else', async () => {
    const u = await signUp(server);
    for (const language of ['ja', 'pt-BR', 'system']) {
      const res = await api(server, 'POST', '/me/language', { token: u.token, body: { language } });
      assert.equal(res.status, 200, language);
      assert.equal((await api(server, 'GET', '/me', { token: u.token })).body.user.uiLanguage, language);
    }
    for (const language of ['', 'x', 'english!', 42, 'a'.repeat(40)]) {
      const res = await api(server, 'POST', '/me/language', { token: u.token, body: { language } });
      assert.deepEqual([res.status, res.body.error], [400, 'validation'], String(language));
    }
  });
});

describe('mail flows through the outbox', () => {
  test('password reset: one-time link, new password works, old sessions end', async () => {
    const u = await signUp(server);
    assert.equal((await api(server, 'POST', '/auth/request-reset', { body: { email: 'nobody@example.com' } })).status, 204);
    assert.equal((await api(server, 'POST', '/auth/request-reset', { body: { email: u.email } })).status, 204);
    assert.doesNotMatch(server.log(), /reset-password\?token=/); // the link is never logged
    const link = await outboxLink(server, u.email);
    const token = new URL(link).searchParams.get('token');
    assert.ok(token);
    const weak = await api(server, 'POST', '/auth/reset-password', { body: { token, password: 'short' } });
    assert.equal(weak.body.error, 'validation');
    assert.equal((await api(server, 'POST', '/auth/reset-password', { body: { token, password: 'a brand new one' } })).status, 204);
    const reused = await api(server, 'POST', '/auth/reset-password', { body: { token, password: 'another new one' } });
    assert.deepEqual([reused.status, reused.body.error], [400, 'invalid_token']);
    assert.equal((await api(server, 'GET', '/me', { token: u.token })).status, 401);
    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: 'a brand new one', session: 'token' } });
    assert.equal(login.status, 200);
  });

  test('email verification link marks the account verified; resend needs a session', async () => {
    const u = await signUp(server);
    assert.equal((await api(server, 'POST', '/auth/resend-verification')).status, 401);
    assert.equal((await api(server, 'POST', '/auth/resend-verification', { token: u.token })).status, 204);
    const link = await outboxLink(server, u.email);
    const page = await fetch(link);
    assert.equal(page.status, 200);
    assert.equal((await api(server, 'GET', '/me', { token: u.token })).body.user.emailVerified, true);
    assert.equal((await fetch(link)).status, 400); // used up
  });
});

describe('device-code sign-in', () => {
  test('approved on the server page, polled into a token once', async () => {
    const u = await signUp(server);
    const start = await api(server, 'POST', '/auth/device/start');
    assert.equal(start.status, 200);
    const { deviceCode, userCode, verifyUrl, expiresInSec, intervalSec } = start.body;
    assert.ok(deviceCode && userCode && expiresInSec > 0 && intervalSec >= 1);
    assert.deepEqual((await api(server, 'POST', '/auth/device/poll', { body: { deviceCode, session: 'token' } })).body, { status: 'pending' });

    // The signed-in user approves on the verification page (cookie session from the page's own form).
    const signin = await fetch(verifyUrl, {
      method: 'POST',
      redirect: 'manual',
      headers: { 'content-type': 'application/x-www-form-urlencoded', origin: server.origin },
      body: new URLSearchParams({ code: userCode, action: 'signin', email: u.email, password: u.password }),
    });
    assert.equal(signin.status, 303);
    const cookie = signin.headers.get('set-cookie').split(';')[0];
    const crossSite = await fetch(verifyUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', cookie, origin: 'https://evil.example' },
      body: new URLSearchParams({ code: userCode, action: 'approve' }),
    });
    assert.equal(crossSite.status, 403);
    const approve = await fetch(verifyUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', cookie, origin: server.origin },
      body: new URLSearchParams({ code: userCode, action: 'approve' }),
    });
    const html = await approve.text();
    const proof = html.match(/brindlow:\/\/login\/[^/]+\/([^"]+)"/)[1];

    const wrongProof = await api(server, 'POST', '/auth/device/poll', { body: { deviceCode, proof: 'nope', session: 'token' } });
    assert.equal(wrongProof.body.error, 'invalid_token');
    const ok = await api(server, 'POST', '/auth/device/poll', { body: { deviceCode, proof, session: 'token' } });
    assert.equal(ok.body.status, 'approved');
    assert.equal(ok.body.workspaceId, u.me.workspaceId);
    assert.equal((await api(server, 'GET', '/me', { token: ok.body.sessionToken })).body.user.email, u.email);
    assert.deepEqual((await api(server, 'POST', '/auth/device/poll', { body: { deviceCode, session: 'token' } })).body, { status: 'not_found' });
    assert.deepEqual((await api(server, 'POST', '/auth/device/poll', { body: { deviceCode: 'unknown', session: 'token' } })).body, { status: 'not_found' });
  });

  test('denied on the page', async () => {
    const u = await signUp(server, { session: 'cookie' });
    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    const cookie = cookieFrom(login);
    const { deviceCode, userCode, verifyUrl } = (await api(server, 'POST', '/auth/device/start')).body;
    await fetch(verifyUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', cookie, origin: server.origin },
      body: new URLSearchParams({ code: userCode, action: 'deny' }),
    });
    assert.deepEqual((await api(server, 'POST', '/auth/device/poll', { body: { deviceCode, session: 'cookie' } })).body, { status: 'denied' });
  });
});

describe('provider sign-in through the stand-in identity provider', () => {
  test('shell flow ends in the deep link and finish answers a token without being asked', async () => {
    const start = await api(server, 'POST', '/auth/google/start');
    const { id, url, ticket, expiresInSec } = start.body;
    assert.ok(id && url && ticket && expiresInSec > 0);
    const form = new URL(url).searchParams;
    const res = await fetch(server.origin + '/api/auth/dev-idp', {
      method: 'POST',
      redirect: 'manual',
      headers: { 'content-type': 'application/x-www-form-urlencoded', origin: server.origin },
      body: new URLSearchParams({ provider: 'google', flow: form.get('flow'), email: 'gina@example.com', name: 'Gina', action: 'allow' }),
    });
    const location = res.headers.get('location');
    const match = location.match(/^brindlow:\/\/login\/([^/]+)\/(.+)$/);
    assert.equal(match[1], id);
    const finish = await api(server, 'POST', '/auth/google/finish', { body: { id, ticket, proof: match[2] } });
    assert.equal(finish.status, 200);
    const me = await api(server, 'GET', '/me', { token: finish.body.sessionToken });
    assert.deepEqual([me.body.user.email, me.body.user.emailVerified], ['gina@example.com', true]);
    const replay = await api(server, 'POST', '/auth/google/finish', { body: { id, ticket, proof: match[2] } });
    assert.equal(replay.body.error, 'google_failed');
  });

  test('it signs in only the accounts it created, never a password account', async () => {
    const viaProvider = (email) =>
      fetch(server.origin + '/api/auth/dev-idp', {
        method: 'POST',
        redirect: 'manual',
        headers: { 'content-type': 'application/x-www-form-urlencoded', origin: server.origin },
        body: new URLSearchParams({ provider: 'google', email, name: 'P', action: 'allow', return: '/' }),
      });
    const u = await signUp(server);
    const refused = await viaProvider(u.email);
    assert.equal(refused.headers.get('location'), '/login?error=google_failed');
    assert.equal(refused.headers.get('set-cookie'), null);
    const email = `made${Date.now()}@example.com`;
    for (const round of ['created', 'signed in again']) {
      const res = await viaProvider(email);
      assert.equal(res.headers.get('location'), '/', round);
      assert.match(res.headers.get('set-cookie'), /bw_session=/, round);
    }
  });

  test('without the development setting the provider is off', async () => {
    const plain = await startServer();
    try {
      assert.equal((await api(plain, 'POST', '/auth/google/start')).status, 404);
      const nav = await api(plain, 'GET', '/auth/google/start?return=%2Fadmin');
      assert.equal(nav.status, 302);
      assert.equal(nav.headers.get('location'), '/login?error=google_failed');
    } finally {
      await plain.stop();
    }
    // The demo workspace does not turn the development pages on, and they never serve other machines.
    const demo = await startServer(['--demo']);
    try {
      assert.equal((await api(demo, 'POST', '/auth/google/start')).status, 404);
      assert.equal((await fetch(demo.origin + '/api/dev/outbox')).status, 404);
    } finally {
      await demo.stop();
    }
    const remote = spawnSync(serverBin, ['--data-dir', '/nonexistent-never-created', '--dev', '--allow-remote'], { timeout: 10000, encoding: 'utf8' });
    assert.equal(remote.status, 2);
    assert.match(remote.stderr, /--dev cannot be combined with --allow-remote/);
  });
});

describe('cross-origin rules', () => {
  test('the shell origin and the dev origin get CORS, others do not', async () => {
    for (const origin of ['kestrune://localhost', 'http://localhost:5173', 'http://127.0.0.1:5173']) {
      const pre = await fetch(server.origin + '/api/me', {
        method: 'OPTIONS',
        headers: { origin, 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization' },
      });
      assert.equal(pre.headers.get('access-control-allow-origin'), origin);
      assert.match(pre.headers.get('access-control-allow-headers'), /Authorization, Content-Type/);
      const real = await fetch(server.origin + '/api/auth/config', { headers: { origin } });
      assert.equal(real.headers.get('access-control-allow-origin'), origin);
    }
    const evil = await fetch(server.origin + '/api/auth/config', { headers: { origin: 'https://evil.example' } });
    assert.equal(evil.headers.get('access-control-allow-origin'), null);
  });

  test('cookie-authenticated writes from a foreign origin are refused', async () => {
    const u = await signUp(server);
    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    const res = await api(server, 'POST', '/me/language', { cookie: cookieFrom(login), headers: { origin: 'https://evil.example' }, body: { language: 'de' } });
    assert.equal(res.status, 403);
  });
});
