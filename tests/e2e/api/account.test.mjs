// One's own account: profile and status, the profile photo and who may see it, the password, and
// deleting the account.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, openEvents, outboxLink, signUp, startServer } from './helpers.mjs';

let server;
before(async () => {
  server = await startServer(['--dev']);
});
after(() => server.stop());

const inviteToken = (url) => new URL(url).pathname.split('/').pop();
const outcome = (res) => [res.status, res.body?.error ?? null];
const patchMe = (who, body) => api(server, 'PATCH', '/users/me', { token: who.token, body });
const login = (email, password) => api(server, 'POST', '/auth/login', { body: { email, password, session: 'token' } });
let joined = 0;

async function join(admin) {
  joined += 1;
  const email = `acct${joined}x${Date.now()}@example.com`;
  const sent = await api(server, 'POST', '/auth/invite', { token: admin.token, body: { email } });
  await api(server, 'POST', '/auth/accept-invite', {
    body: { token: inviteToken(sent.body.inviteUrl), email, name: `Mate ${joined}`, handle: `acct${joined}x${Date.now() % 100000}`, password: 'long enough' },
  });
  const token = (await login(email, 'long enough')).body.sessionToken;
  const me = (await api(server, 'GET', '/me', { token })).body;
  return { token, email, password: 'long enough', me, userId: me.user.id };
}

function upload(who, bytes, name = 'photo.png') {
  const form = new FormData();
  form.append('file', new Blob([bytes]), name);
  return fetch(`${server.origin}/api/users/me/avatar`, { method: 'POST', headers: { authorization: `Bearer ${who.token}` }, body: form }).then(
    async (r) => ({ status: r.status, body: await r.json() }),
  );
}

const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5d5e2d90000000049454e44ae426082', 'hex');

describe('profile and status', () => {
  test('name and handle change; taken or malformed handles are refused; a new address must be verified', async () => {
    const u = await signUp(server);
    const other = await signUp(server);
    const saved = await patchMe(u, { name: '  New Name ', handle: `fresh${Date.now() % 100000}` });
    assert.equal(saved.status, 200);
    assert.equal(saved.body.user.name, 'New Name');
    assert.deepEqual(outcome(await patchMe(u, { handle: other.handle })), [409, 'handle_in_use']);
    assert.deepEqual(outcome(await patchMe(u, { handle: 'no spaces here' })), [400, 'invalid_handle']);
    assert.deepEqual(outcome(await patchMe(u, { email: other.email })), [409, 'email_in_use']);

    // Verify the first address, then change it: unverified again, a link to the new one, a notice to the old.
    await fetch(await outboxLink(server, u.email));
    const email = `moved${Date.now()}@example.com`;
    const moved = await patchMe(u, { email });
    assert.deepEqual([moved.body.user.email, moved.body.user.emailVerified], [email, false]);
    assert.match(await outboxLink(server, email), /verify-email/);
    const outbox = await (await fetch(`${server.origin}/api/dev/outbox`)).text();
    assert.ok(outbox.includes('Your Brindlow email was changed'));
  });

  test('status limits', async () => {
    const u = await signUp(server);
    const inOneHour = new Date(Date.now() + 3600e3).toISOString();
    const cases = [
      [{ statusEmoji: '📅', statusText: 'In a meeting', statusExpiresAt: inOneHour }, 200],
      [{ statusEmoji: '🙂', statusText: null, statusExpiresAt: null }, 200], // emoji alone is a status
      [{ statusEmoji: null, statusText: '😀'.repeat(100), statusExpiresAt: null }, 200],
      [{ statusEmoji: null, statusText: 'x'.repeat(101), statusExpiresAt: null }, 'invalid_status'],
      [{ statusEmoji: '🙂 🙂', statusText: 'two', statusExpiresAt: null }, 'invalid_status'],
      [{ statusEmoji: null, statusText: 'line\nbreak', statusExpiresAt: null }, 'invalid_status'],
      [{ statusEmoji: null, statusText: 'para\u2029graph', statusExpiresAt: null }, 'invalid_status'],
      [{ statusEmoji: null, statusText: 'late', statusExpiresAt: new Date(Date.now() - 1000).toISOString() }, 'invalid_status_expiry'],
      [{ statusEmoji: null, statusText: 'far', statusExpiresAt: new Date(Date.now() + 366 * 864e5).toISOString() }, 'invalid_status_expiry'],
      [{ statusEmoji: null, statusText: 'when', statusExpiresAt: 'tomorrow' }, 'invalid_status_expiry'],
    ];
    for (const [body, expected] of cases) {
      const res = await patchMe(u, body);
      assert.deepEqual([body, res.status === 200 ? 200 : res.body.error], [body, expected]);
    }
    const me = (await api(server, 'GET', '/me', { token: u.token })).body.user;
    assert.deepEqual([me.statusEmoji, me.statusText.length], [null, 200]); // the last good one stays
    const cleared = await patchMe(u, { statusEmoji: null, statusText: '  ', statusExpiresAt: inOneHour });
    assert.deepEqual([cleared.body.user.statusEmoji, cleared.body.user.statusText, cleared.body.user.statusExpiresAt], [null, null, null]);
  });

  test("teammates hear of a profile change live and see it in the directory", async () => {
    const admin = await signUp(server);
    const ben = await join(admin);
    const { ticket } = (await api(server, 'POST', '/auth/ws-ticket', { token: admin.token })).body;
    const stream = openEvents(server, `format=json&ticket=${encodeURIComponent(ticket)}`, null);
    await stream.next('hello');
    await patchMe(ben, { name: 'Benjamin', statusEmoji: '🌴', statusText: 'On vacation', statusExpiresAt: null });
    const heard = await stream.next('member.updated');
    assert.equal(heard.userId, ben.userId);
    const entry = (await api(server, 'GET', '/members', { token: admin.token })).body.humans.find((h) => h.id === ben.userId);
    assert.deepEqual([entry.name, entry.statusEmoji, entry.statusText], ['Benjamin', '🌴', 'On vacation']);
    stream.close();
  });
});

describe('profile photo', () => {
  test('the bytes decide the type; empty, foreign and oversized files are refused', async () => {
    const u = await signUp(server);
    const cases = [
      [png, 'x.jpg', 200],
      [Buffer.from('GIF89a\x01\x00\x01\x00'), 'a.gif', 200],
      [Buffer.concat([Buffer.from('RIFF\0\0\0\0WEBPVP8 '), Buffer.alloc(8)]), 'a.webp', 200],
      [Buffer.alloc(0), 'empty.png', 'invalid_avatar'],
      [Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>'), 'a.png', 'invalid_avatar'],
      [Buffer.concat([png, Buffer.alloc(2 * 1024 * 1024 + 1 - png.length)]), 'big.png', 'file_too_large'],
    ];
    for (const [bytes, name, expected] of cases) {
      const res = await upload(u, bytes, name);
      assert.deepEqual([name, res.status === 200 ? 200 : res.body.error], [name, expected]);
    }
    const noFile = await api(server, 'POST', '/users/me/avatar', { token: u.token, body: {} });
    assert.equal(noFile.body.error, 'no_file');
  });

  test('a teammate sees the photo, a stranger does not; a new photo replaces the old; remove clears it', async () => {
    const admin = await signUp(server);
    const ben = await join(admin);
    const stranger = await signUp(server);
    const first = (await upload(ben, png)).body.user.avatarUrl;
    assert.match(first, /^\/api\/avatars\/av_/);
    const read = (who, url) => fetch(server.origin + url, { headers: who ? { authorization: `Bearer ${who.token}` } : {} });
    const asAdmin = await read(admin, first);
    assert.deepEqual([asAdmin.status, asAdmin.headers.get('content-type')], [200, 'image/png']);
    assert.deepEqual(Buffer.from(await asAdmin.arrayBuffer()), png);
    assert.equal((await read(stranger, first)).status, 404);
    assert.equal((await read(null, first)).status, 401);
    // Media elements use a file token.
    const ft = (await api(server, 'POST', '/auth/file-token', { token: admin.token })).body.token;
    assert.equal((await read(null, `${first}?ft=${encodeURIComponent(ft)}`)).status, 200);

    const second = (await upload(ben, png)).body.user.avatarUrl;
    assert.notEqual(second, first);
    assert.equal((await read(admin, first)).status, 404);
    const removed = await api(server, 'DELETE', '/users/me/avatar', { token: ben.token });
    assert.equal(removed.body.user.avatarUrl, null);
    assert.equal((await read(admin, second)).status, 404);
  });
});

describe('password and sessions', () => {
  test('a wrong current password is refused; a change ends every other session', async () => {
    const u = await signUp(server);
    const other = (await login(u.email, u.password)).body.sessionToken;
    const change = (currentPassword, newPassword) =>
      api(server, 'POST', '/auth/change-password', { token: u.token, body: { currentPassword, newPassword } });
    assert.deepEqual(outcome(await change('not it at all', 'brand new secret')), [403, 'wrong_password']);
    assert.deepEqual(outcome(await change(u.password, 'short')), [400, 'validation']);
    assert.equal((await api(server, 'GET', '/me', { token: other })).status, 200);
    assert.equal((await change(u.password, 'brand new secret')).status, 204);
    assert.equal((await api(server, 'GET', '/me', { token: other })).status, 401);
    assert.equal((await api(server, 'GET', '/me', { token: u.token })).status, 200);
    assert.equal((await login(u.email, u.password)).status, 400);
    assert.equal((await login(u.email, 'brand new secret')).status, 200);
  });
});

describe('deleting an account', () => {
  test('the last admin of a shared team is refused with the team named; wrong passwords too', async () => {
    const ada = await signUp(server);
    await join(ada);
    const del = (password) => api(server, 'POST', '/account/delete', { token: ada.token, body: { password } });
    assert.deepEqual(outcome(await del('not the password')), [403, 'invalid_password']);
    const refused = await del(ada.password);
    assert.deepEqual(outcome(refused), [409, 'admin_required']);
    assert.deepEqual(refused.body.workspaces, [{ id: ada.me.workspaceId, name: ada.workspaceName }]);
    assert.equal((await api(server, 'GET', '/me', { token: ada.token })).status, 200);
  });

  test("a team the person is alone in goes; elsewhere they leave and their messages' text is erased", async () => {
    const ada = await signUp(server);
    const ws = ada.me.workspaceId;
    const ben = await join(ada);
    const general = (await api(server, 'GET', '/conversations', { token: ben.token })).body.conversations.find((c) => c.name === 'general');
    const said = await api(server, 'POST', `/conversations/${general.id}/messages`, { token: ben.token, body: { bodyMd: 'secret plans' } });
    const kept = await api(server, 'POST', `/conversations/${general.id}/messages`, { token: ada.token, body: { bodyMd: 'hello ben' } });
    await api(server, 'POST', `/messages/${kept.body.message.id}/reactions`, { token: ben.token, body: { emoji: '👍' } });
    const own = (await api(server, 'POST', '/workspaces', { token: ben.token, body: { name: 'Ben alone' } })).body.id;
    const { ticket } = (await api(server, 'POST', '/auth/ws-ticket', { token: ada.token })).body;
    const stream = openEvents(server, `format=json&ticket=${encodeURIComponent(ticket)}`, null);
    await stream.next('hello');

    const res = await api(server, 'POST', '/account/delete', { token: ben.token, body: { password: ben.password } });
    assert.equal(res.status, 204);
    assert.match(res.headers.get('set-cookie') ?? '', /Max-Age=0/);
    assert.equal((await api(server, 'GET', '/me', { token: ben.token })).status, 401);
    assert.equal((await login(ben.email, ben.password)).status, 400);

    const page = (await api(server, 'GET', `/conversations/${general.id}/messages`, { token: ada.token })).body.messages;
    const erased = page.find((m) => m.id === said.body.message.id);
    assert.ok(!erased || (erased.bodyMd === '' && erased.deletedAt), JSON.stringify(erased));
    assert.deepEqual(page.find((m) => m.id === kept.body.message.id).reactions, []);
    const found = await api(server, 'GET', `/search?q=${encodeURIComponent('secret plans')}`, { token: ada.token });
    assert.equal(JSON.stringify(found.body).includes(said.body.message.id), false);
    const members = (await api(server, 'GET', `/workspaces/${ws}/members`, { token: ada.token })).body.members;
    assert.deepEqual(members.map((m) => m.userId), [ada.me.user.id]);
    // Ben's own team went with him: nobody can switch to or see it.
    assert.equal((await api(server, 'POST', `/workspaces/${own}/switch`, { token: ada.token })).status, 403);
    // Ada's open timeline loses the text and the reaction without reloading.
    const gone = await stream.until((evs) => evs.find((e) => e.type === 'message.deleted' && e.messageId === said.body.message.id));
    assert.equal(gone.conversationId, general.id);
    const unreacted = await stream.until((evs) => evs.find((e) => e.type === 'reaction.toggled' && e.messageId === kept.body.message.id));
    assert.deepEqual([unreacted.emoji, unreacted.added, unreacted.memberId], ['👍', false, ben.me.memberId]);
    stream.close();
  });
});
