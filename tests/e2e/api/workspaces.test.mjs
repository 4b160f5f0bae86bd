import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { api, cookieFrom, outboxLink, signUp, startServer } from './helpers.mjs';

let server;
before(async () => {
  server = await startServer(['--dev']);
});
after(() => server.stop());

const inviteToken = (url) => new URL(url).pathname.split('/').pop();

// A GET with the navigation headers a browser sends (fetch would replace Sec-Fetch-Mode with its own).
function navigate(on, target, headers) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port: on.port, path: target, headers }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, setCookie: res.headers['set-cookie']?.[0], body }));
    });
    req.setTimeout(10000, () => req.destroy(new Error('navigation timed out')));
    req.on('error', reject);
  });
}

describe('workspaces and members', () => {
  test('create, switch and list members; switching to a foreign workspace is refused without a 401', async () => {
    const u = await signUp(server);
    const other = await signUp(server);
    const created = await api(server, 'POST', '/workspaces', { token: u.token, body: { name: 'Second team' } });
    assert.equal(created.status, 201);
    let me = (await api(server, 'GET', '/me', { token: u.token })).body;
    assert.equal(me.workspaceId, created.body.id);
    assert.equal(me.workspaces.length, 2);
    const first = u.me.workspaceId;
    assert.deepEqual((await api(server, 'POST', `/workspaces/${first}/switch`, { token: u.token })).body, { workspaceId: first });
    me = (await api(server, 'GET', '/me', { token: u.token })).body;
    assert.equal(me.workspaceId, first);
    assert.notEqual(me.memberId, null);
    const foreign = await api(server, 'POST', `/workspaces/${other.me.workspaceId}/switch`, { token: u.token });
    assert.deepEqual([foreign.status, foreign.body.error], [403, 'not_a_member']);
    assert.equal((await api(server, 'GET', `/workspaces/${other.me.workspaceId}/members`, { token: u.token })).status, 403);
    const members = await api(server, 'GET', `/workspaces/${first}/members`, { token: u.token });
    assert.deepEqual(members.body.members, [{ userId: u.me.user.id, role: 'admin' }]);
    const directory = await api(server, 'GET', '/members', { token: u.token });
    assert.equal(directory.body.humans[0].memberId, me.memberId);
    assert.deepEqual(directory.body.agents, []);
    const bad = await api(server, 'POST', '/workspaces', { token: u.token, body: { name: '   ' } });
    assert.equal(bad.body.error, 'validation');
  });

  test('one account may create only so many workspaces in an hour', async () => {
    const u = await signUp(server);
    const statuses = [];
    for (let i = 0; i < 11; i += 1) statuses.push((await api(server, 'POST', '/workspaces', { token: u.token, body: { name: `Team ${i}` } })).status);
    assert.deepEqual(statuses, [...Array(10).fill(201), 429]);
    // Another account is not held back by it.
    const other = await signUp(server);
    assert.equal((await api(server, 'POST', '/workspaces', { token: other.token, body: { name: 'Mine' } })).status, 201);
  });

  test('team settings: mission and agent budget change only by an admin of the team in the path', async () => {
    const admin = await signUp(server);
    const first = admin.me.workspaceId;
    const email = `member${Date.now()}@example.com`;
    const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
    await api(server, 'POST', '/auth/accept-invite', {
      body: { token: inviteToken(sent.body.inviteUrl), email, name: 'Member', handle: `mem${Date.now() % 100000}`, password: 'long enough' },
    });
    const member = { token: (await api(server, 'POST', '/auth/login', { body: { email, password: 'long enough', session: 'token' } })).body.sessionToken };
    // The caller's session moves to another team; the path still names the team that changes.
    await api(server, 'POST', '/workspaces', { token: admin.token, body: { name: 'Elsewhere' } });
    const patch = (who, body, ws = first) => api(server, 'PATCH', `/workspaces/${ws}`, { token: who.token, body });
    const entry = async () => (await api(server, 'GET', '/me', { token: admin.token })).body.workspaces.find((w) => w.id === first);

    const saved = await patch(admin, { mission: '  Ship small things  ', budgetUsdMonth: 12.5 });
    assert.equal(saved.status, 200);
    assert.deepEqual([saved.body.workspace.mission, saved.body.workspace.budgetUsdMonth], ['Ship small things', 12.5]);
    assert.equal((await patch(admin, { budgetUsdMonth: 0 })).status, 200);
    assert.deepEqual([(await entry()).mission, (await entry()).budgetUsdMonth], ['Ship small things', 0]); // absent: unchanged
    await patch(admin, { mission: '', budgetUsdMonth: null });
    assert.deepEqual([(await entry()).mission, (await entry()).budgetUsdMonth], [null, null]);

    for (const body of [{}, { budgetUsdMonth: -1 }, { budgetUsdMonth: '5' }, { budgetUsdMonth: 2e9 }, { mission: 'x'.repeat(2001) }, { mission: 5 }])
      assert.deepEqual([(await patch(admin, body)).status, body], [400, body]);

    assert.deepEqual(await patch(member, { budgetUsdMonth: 1 }).then((r) => [r.status, r.body.error]), [403, 'admin_only']);
    const outsider = await signUp(server);
    assert.deepEqual(await patch(outsider, { mission: 'mine now' }).then((r) => [r.status, r.body.error]), [404, 'not_found']);
    assert.equal((await entry()).mission, null);
  });

  test('frame reads answer their shapes', async () => {
    const u = await signUp(server);
    assert.deepEqual((await api(server, 'GET', '/agents', { token: u.token })).body, { agents: [] });
    assert.deepEqual((await api(server, 'GET', '/tasks', { token: u.token })).body, { tasks: [], nextCursor: null });
    assert.deepEqual((await api(server, 'GET', '/admin/access', { token: u.token })).body, { allowed: false });
    const list = (await api(server, 'GET', '/conversations', { token: u.token })).body.conversations;
    for (const key of ['id', 'kind', 'name', 'memberIds', 'muted', 'archived', 'unreadCount', 'unreadMentions', 'lastMessageAt', 'lastReadAt'])
      assert.ok(key in list[0], key);
  });
});

describe('invitations', () => {
  test('email invitation: preview, mismatch, accept (cookie at once), then used up', async () => {
    const admin = await signUp(server);
    const email = `invitee${Date.now()}@example.com`;
    const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
    assert.equal(sent.status, 201);
    assert.equal(await outboxLink(server, email), sent.body.inviteUrl);
    const token = inviteToken(sent.body.inviteUrl);
    const preview = await api(server, 'GET', `/invite/${token}`);
    assert.equal(preview.body.kind, 'email');
    assert.equal(preview.body.workspace.id, admin.me.workspaceId);
    assert.notEqual(preview.body.emailHint, email); // masked
    assert.equal(preview.body.viewer, undefined);
    const viewer = await api(server, 'GET', `/invite/${token}`, { token: admin.token });
    assert.deepEqual(viewer.body.viewer, { email: admin.email, alreadyMember: true, emailMatches: false });

    const body = { token, email: 'someone.else@example.com', name: 'Invitee', handle: `inv${Date.now() % 100000}`, password: 'long enough' };
    assert.equal((await api(server, 'POST', '/auth/accept-invite', { body })).body.error, 'invite_email_mismatch');
    const accepted = await api(server, 'POST', '/auth/accept-invite', { body: { ...body, email } });
    assert.equal(accepted.status, 200);
    const me = await api(server, 'GET', '/me', { cookie: cookieFrom(accepted) });
    assert.equal(me.body.workspaceId, admin.me.workspaceId);
    assert.equal(me.body.workspaces[0].role, 'member');
    // Token clients sign in with the new account straight away.
    assert.equal((await api(server, 'POST', '/auth/login', { body: { email, password: 'long enough', session: 'token' } })).status, 200);
    assert.deepEqual(await api(server, 'GET', `/invite/${token}`).then((r) => [r.status, r.body.error]), [409, 'already_accepted']);
    assert.deepEqual(await api(server, 'GET', '/invite/unknown-token').then((r) => [r.status, r.body.error]), [404, 'not_found']);
    assert.deepEqual((await api(server, 'GET', '/auth/invites', { token: admin.token })).body, { invites: [] });
  });

  test('parallel accepts of one invitation create one account; the others answer email_in_use', async () => {
    const admin = await signUp(server);
    const email = `racer${Date.now()}@example.com`;
    const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
    const token = inviteToken(sent.body.inviteUrl);
    const answers = await Promise.all(
      Array.from({ length: 10 }, (_, i) =>
        api(server, 'POST', '/auth/accept-invite', { body: { token, email, name: 'Racer', handle: `racer${i}${Date.now() % 10000}`, password: 'long enough' } }),
      ),
    );
    const outcomes = answers.map((a) => (a.status === 200 ? 'ok' : `${a.status} ${a.body.error}`));
    assert.equal(outcomes.filter((o) => o === 'ok').length, 1, outcomes.join(', '));
    // Losers were refused for the address or because the invitation was already used, never a 500.
    for (const o of outcomes.filter((x) => x !== 'ok')) assert.match(o, /^(409 email_in_use|4\d\d already_accepted)$/);
  });

  test('email invitations list, resend (not too soon) and revoke; members cannot manage them', async () => {
    const admin = await signUp(server);
    const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email: 'later@example.com' } });
    const list = (await api(server, 'GET', '/auth/invites', { token: admin.token })).body.invites;
    assert.equal(list.length, 1);
    assert.deepEqual(Object.keys(list[0]).sort(), ['createdAt', 'email', 'expiresAt', 'id']);
    const soon = await api(server, 'POST', `/auth/invites/${list[0].id}/resend`, { token: admin.token });
    assert.equal(soon.body.error, 'resend_too_soon');
    assert.equal((await api(server, 'DELETE', `/auth/invites/${list[0].id}`, { token: admin.token })).status, 204);
    assert.equal((await api(server, 'GET', `/invite/${inviteToken(sent.body.inviteUrl)}`)).status, 404);
    assert.equal((await api(server, 'DELETE', `/auth/invites/${list[0].id}`, { token: admin.token })).status, 404);
    const bad = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email: 'nope' } });
    assert.equal(bad.body.error, 'validation');
  });

  test('share links: verified accounts join as themselves, unverified ones are told to verify', async () => {
    const admin = await signUp(server);
    const link = await api(server, 'POST', '/auth/invite-links', { token: admin.token, body: {} });
    assert.equal(link.status, 201);
    assert.ok(link.body.inviteLinkId && link.body.expiresAt);
    const token = inviteToken(link.body.inviteUrl);
    assert.equal((await api(server, 'GET', `/invite/${token}`)).body.kind, 'link');

    const joiner = await signUp(server);
    const refused = await api(server, 'POST', '/auth/accept-invite-as-self', { token: joiner.token, body: { token } });
    assert.deepEqual([refused.status, refused.body.error], [403, 'email_not_verified']);
    await api(server, 'POST', '/auth/resend-verification', { token: joiner.token });
    await fetch(await outboxLink(server, joiner.email));
    const joined = await api(server, 'POST', '/auth/accept-invite-as-self', { token: joiner.token, body: { token } });
    assert.deepEqual(joined.body, { workspaceId: admin.me.workspaceId });
    assert.equal((await api(server, 'GET', '/me', { token: joiner.token })).body.workspaceId, admin.me.workspaceId);

    // The joiner is a member, not an admin: invitation management is refused without a 401.
    const denied = await api(server, 'GET', '/auth/invite-links', { token: joiner.token });
    assert.deepEqual([denied.status, denied.body.error], [403, 'admin_only']);

    const links = (await api(server, 'GET', '/auth/invite-links', { token: admin.token })).body.links;
    assert.equal(links.length, 1);
    assert.equal((await api(server, 'DELETE', `/auth/invite-links/${links[0].id}`, { token: admin.token })).status, 204);
    assert.ok((await api(server, 'GET', '/auth/invite-links', { token: admin.token })).body.links[0].revokedAt);
    assert.equal((await api(server, 'GET', `/invite/${token}`)).status, 404);
  });
});

describe('spectator view', () => {
  test('a public workspace can be watched read-only; writes answer 403', async () => {
    const watched = await startServer(['--demo', '--public-workspace', 'demo']);
    try {
      // Typed or bookmarked: the browser marks the navigation as the visitor's own.
      const res = await navigate(watched, '/api/watch/demo', { 'sec-fetch-site': 'none', 'sec-fetch-mode': 'navigate' });
      assert.equal(res.status, 302);
      const cookie = res.setCookie.split(';')[0];
      const me = await api(watched, 'GET', '/me', { cookie });
      assert.equal(me.body.spectator, true);
      const list = await api(watched, 'GET', '/conversations', { cookie });
      assert.ok(list.body.conversations.every((c) => c.kind === 'channel'));
      const members = await api(watched, 'GET', '/members', { cookie });
      assert.ok(members.body.humans.every((h) => h.email === ''));
      const channel = list.body.conversations[0];
      for (const [method, path, body] of [
        ['POST', `/conversations/${channel.id}/messages`, { bodyMd: 'hi' }],
        ['POST', '/me/language', { language: 'de' }],
        ['POST', '/workspaces', { name: 'x' }],
      ]) {
        const r = await api(watched, method, path, { cookie, body });
        assert.equal(r.status, 403, path);
      }
      assert.equal((await api(watched, 'POST', '/auth/ws-ticket', { cookie })).status, 200);
      assert.equal((await navigate(watched, '/api/watch/nothere', { 'sec-fetch-site': 'none', 'sec-fetch-mode': 'navigate' })).status, 404);

      // Another site cannot replace the visitor's session: a cross-site or unmarked GET only shows a
      // button, and a post from elsewhere is refused.
      for (const headers of [{ 'sec-fetch-site': 'cross-site', 'sec-fetch-mode': 'navigate' }, { 'sec-fetch-site': 'same-origin', 'sec-fetch-mode': 'no-cors' }, {}]) {
        const page = await navigate(watched, '/api/watch/demo', headers);
        assert.equal(page.status, 200, JSON.stringify(headers));
        assert.equal(page.setCookie, undefined, JSON.stringify(headers));
        assert.match(page.body, /<form method="post" action="\/api\/watch\/demo">/);
      }
      const form = { 'content-type': 'application/x-www-form-urlencoded' };
      const foreign = await fetch(`${watched.origin}/api/watch/demo`, { method: 'POST', redirect: 'manual', headers: { ...form, origin: 'https://elsewhere.example' } });
      assert.deepEqual([foreign.status, foreign.headers.get('set-cookie')], [403, null]);
      const button = await fetch(`${watched.origin}/api/watch/demo`, { method: 'POST', redirect: 'manual', headers: { ...form, origin: watched.origin } });
      assert.equal(button.status, 302);
      assert.match(button.headers.get('set-cookie'), /bw_session=/);
    } finally {
      await watched.stop();
    }
    assert.equal((await fetch(`${server.origin}/api/watch/demo`)).status, 404); // not public here
  });
});
