// Running a team: roles and removal (never without an admin), the current team kept per session, the
// removed person's live connection, and the limits on invitations.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, openEvents, outboxLink, signUp, startServer } from './helpers.mjs';

let server;
before(async () => {
  server = await startServer(['--dev']);
});
after(() => server.stop());

const inviteToken = (url) => new URL(url).pathname.split('/').pop();
let joined = 0;

// Invites a new person into the admin's current team; returns them signed in with a token.
async function join(admin, role) {
  joined += 1;
  const email = `mate${joined}x${Date.now()}@example.com`;
  const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
  const handle = `mate${joined}x${Date.now() % 100000}`;
  const accepted = await api(server, 'POST', '/auth/accept-invite', {
    body: { token: inviteToken(sent.body.inviteUrl), email, name: `Mate ${joined}`, handle, password: 'long enough' },
  });
  assert.equal(accepted.status, 200);
  const token = (await api(server, 'POST', '/auth/login', { body: { email, password: 'long enough', session: 'token' } })).body.sessionToken;
  const me = (await api(server, 'GET', '/me', { token })).body;
  const mate = { token, email, me, userId: me.user.id, memberId: me.memberId };
  if (role) assert.equal((await setRole(admin, admin.me.workspaceId, mate.userId, role)).status, 200);
  return mate;
}

const setRole = (who, ws, id, role) => api(server, 'PATCH', `/workspaces/${ws}/members/${id}`, { token: who.token, body: { role } });
const remove = (who, ws, id) => api(server, 'DELETE', `/workspaces/${ws}/members/${id}`, { token: who.token });
const roles = async (who, ws) =>
  Object.fromEntries((await api(server, 'GET', `/workspaces/${ws}/members`, { token: who.token })).body.members.map((m) => [m.userId, m.role]));
const outcome = (res) => [res.status, res.body?.error ?? null];

describe('roles and removal', () => {
  test('an admin changes roles by user id or member id; every refusal has its code', async () => {
    const admin = await signUp(server);
    const ws = admin.me.workspaceId;
    const ben = await join(admin);
    const guest = await join(admin, 'guest');
    const outsider = await signUp(server);
    const foreign = await join(outsider);

    assert.deepEqual(outcome(await setRole(admin, ws, ben.userId, 'admin')), [200, null]);
    assert.deepEqual(outcome(await setRole(admin, ws, ben.memberId, 'member')), [200, null]);
    assert.equal((await roles(admin, ws))[ben.userId], 'member');

    const cases = [
      ['unknown role', admin, ws, ben.userId, 'owner', [400, 'validation']],
      ['a member is not an admin', ben, ws, guest.userId, 'member', [403, 'admin_only']],
      ['a guest is not an admin', guest, ws, ben.userId, 'guest', [403, 'admin_only']],
      ['another team is not found', outsider, ws, ben.userId, 'guest', [404, 'not_found']],
      ['a person of another team', admin, ws, foreign.userId, 'member', [404, 'member_not_found']],
      ["another team's member id", admin, ws, foreign.memberId, 'member', [404, 'member_not_found']],
      ['the only admin steps down', admin, ws, admin.me.user.id, 'member', [409, 'last_admin']],
    ];
    for (const [label, who, team, id, role, expected] of cases)
      assert.deepEqual([label, outcome(await setRole(who, team, id, role))], [label, expected]);
    assert.deepEqual(outcome(await remove(admin, ws, admin.me.user.id)), [409, 'last_admin']);
    assert.deepEqual(outcome(await remove(ben, ws, guest.userId)), [403, 'admin_only']);
    assert.deepEqual(outcome(await remove(outsider, ws, ben.userId)), [404, 'not_found']);
    assert.deepEqual((await roles(admin, ws))[admin.me.user.id], 'admin');
  });

  test('the team in the path decides, whichever team the admin works in now', async () => {
    const admin = await signUp(server);
    const ws = admin.me.workspaceId;
    const ben = await join(admin);
    await api(server, 'POST', '/workspaces', { token: admin.token, body: { name: 'Elsewhere' } });
    assert.equal((await setRole(admin, ws, ben.userId, 'admin')).status, 200);
    assert.equal((await roles(admin, ws))[ben.userId], 'admin');
  });

  test('two admins demoting each other at once leave one admin; the one demoted first can no longer act', async () => {
    for (let round = 0; round < 3; round += 1) {
      const ada = await signUp(server);
      const ws = ada.me.workspaceId;
      const ben = await join(ada, 'admin');
      const answers = await Promise.all([setRole(ada, ws, ben.userId, 'member'), setRole(ben, ws, ada.me.user.id, 'member')]);
      const admins = Object.values(await roles(ada, ws)).filter((r) => r === 'admin');
      assert.equal(admins.length, 1, JSON.stringify(answers.map(outcome)));
      assert.deepEqual(answers.map(outcome).sort(), [[200, null], [403, 'admin_only']].sort());
    }
  });

  test('a removed member hears it, their stream closes, and the team is gone for them', async () => {
    const admin = await signUp(server);
    const ws = admin.me.workspaceId;
    const chloe = await join(admin);
    // Chloe also has a team of her own, which she keeps.
    await api(server, 'POST', '/workspaces', { token: chloe.token, body: { name: 'Chloe home' } });
    await api(server, 'POST', `/workspaces/${ws}/switch`, { token: chloe.token });
    const { ticket } = (await api(server, 'POST', '/auth/ws-ticket', { token: chloe.token })).body;
    const stream = openEvents(server, `format=json&ticket=${encodeURIComponent(ticket)}`, null);
    await stream.next('hello');

    assert.equal((await remove(admin, ws, chloe.userId)).status, 204);
    const revoked = await stream.next('membership.revoked');
    assert.deepEqual([revoked.scope, revoked.workspaceId], ['workspace', ws]);
    await stream.until((_, closed) => closed);
    assert.equal(stream.closed().code, 4403);

    const me = (await api(server, 'GET', '/me', { token: chloe.token })).body;
    assert.notEqual(me.workspaceId, ws);
    assert.equal(me.workspaces.length, 1);
    const directory = (await api(server, 'GET', '/members', { token: admin.token })).body.humans;
    assert.deepEqual(directory.map((h) => h.id), [admin.me.user.id]);
    assert.deepEqual(outcome(await remove(admin, ws, chloe.userId)), [404, 'member_not_found']);
  });
});

describe('the current team of a session', () => {
  test('switching in one window leaves the other window in its team', async () => {
    const u = await signUp(server);
    const first = u.me.workspaceId;
    const login = async () => (await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'token' } })).body.sessionToken;
    const windowA = await login();
    const windowB = await login();
    const second = (await api(server, 'POST', '/workspaces', { token: windowA, body: { name: 'Second' } })).body.id;
    const current = async (token) => (await api(server, 'GET', '/me', { token })).body.workspaceId;
    assert.deepEqual([await current(windowA), await current(windowB)], [second, first]);

    // Window B still invites into the team it shows.
    await api(server, 'POST', '/auth/invite', { token: windowB, body: { email: 'for-first@example.com' } });
    assert.equal((await api(server, 'GET', '/auth/invites', { token: windowB })).body.invites.length, 1);
    assert.equal((await api(server, 'GET', '/auth/invites', { token: windowA })).body.invites.length, 0);

    await api(server, 'POST', `/workspaces/${first}/switch`, { token: windowA });
    await api(server, 'POST', `/workspaces/${second}/switch`, { token: windowB });
    assert.deepEqual([await current(windowA), await current(windowB)], [first, second]);
    // A new sign-in starts where the user last switched.
    assert.equal(await current(await login()), second);
  });
});

describe('invitation limits', () => {
  test('a second invitation to a pending address renews it: one row, the old link dead', async () => {
    const admin = await signUp(server);
    const email = `twice${Date.now()}@example.com`;
    const first = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
    const second = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
    assert.equal(second.status, 201);
    assert.notEqual(second.body.inviteUrl, first.body.inviteUrl);
    assert.equal(await outboxLink(server, email), second.body.inviteUrl);
    assert.equal((await api(server, 'GET', '/auth/invites', { token: admin.token })).body.invites.length, 1);
    assert.equal((await api(server, 'GET', `/invite/${inviteToken(first.body.inviteUrl)}`)).status, 404);
    assert.equal((await api(server, 'GET', `/invite/${inviteToken(second.body.inviteUrl)}`)).status, 200);
  });

  test('one admin may send only so many invitations in an hour', async () => {
    const admin = await signUp(server);
    const statuses = [];
    for (let i = 0; i < 51; i += 1)
      statuses.push((await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email: `n${i}x${Date.now()}@example.com` } })).status);
    assert.deepEqual(statuses, [...Array(50).fill(201), 429]);
  });

  test('without share links the config says so and links are refused, old ones included', async () => {
    const open = await startServer(['--dev']);
    const admin = await signUp(open);
    const old = await api(open, 'POST', '/auth/invite-links', { token: admin.token, body: {} });
    await open.crash();
    const closed = await startServer(['--dev', '--no-invite-links'], { reuse: open });
    try {
      assert.equal((await api(closed, 'GET', '/auth/config')).body.inviteLinks, false);
      const link = await api(closed, 'POST', '/auth/invite-links', { token: admin.token, body: {} });
      assert.deepEqual(outcome(link), [403, 'invite_links_disabled']);
      assert.deepEqual(outcome(await api(closed, 'GET', `/invite/${inviteToken(old.body.inviteUrl)}`)), [403, 'invite_links_disabled']);
      assert.equal((await api(closed, 'POST', '/auth/invite', { token: admin.token, body: { email: 'still@example.com' } })).status, 201);
    } finally {
      await closed.stop();
    }
    assert.equal((await api(server, 'GET', '/auth/config')).body.inviteLinks, true);
  });
});
