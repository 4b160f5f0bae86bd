// One team served by two nodes that share PostgreSQL and Redis: what one node stores, grants, counts or
// announces, the other must honour.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, openEvents, signInDemo, signUp, startServer } from '../api/helpers.mjs';

const retention = 40;
let a;
let b;
before(async () => {
  assert.ok(process.env.BRINDLOW_TEST_POSTGRES && process.env.BRINDLOW_TEST_REDIS, 'run through tests/e2e/cluster/run');
  a = await startServer(['--bus-retention', String(retention)]);
  b = await startServer(['--bus-retention', String(retention)], { reuse: a });
});
after(async () => {
  await b?.crash();
  await a?.stop();
});

const ticket = async (node, token) => (await api(node, 'POST', '/auth/ws-ticket', { token })).body.ticket;
const connect = async (node, token, extra = '') =>
  openEvents(node, `format=json&ticket=${encodeURIComponent(await ticket(node, token))}${extra}`, null);
const general = async (node, token) =>
  (await api(node, 'GET', '/conversations', { token })).body.conversations.find((c) => c.name === 'general');
const post = (node, token, conversationId, bodyMd) =>
  api(node, 'POST', `/conversations/${conversationId}/messages`, { token, body: { bodyMd } });
const newMessages = (events, conversationId) =>
  events.filter((e) => e.type === 'message.new' && e.conversationId === conversationId).map((e) => e.message);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Two people of one team (the second joined by invitation), each with a token.
let joined = 0;
async function team(node) {
  const owner = await signUp(node);
  joined += 1;
  const email = `mate${joined}${Date.now()}@example.com`;
  const invite = await api(node, 'POST', '/auth/invite', { token: owner.token, body: { email } });
  const inviteToken = new URL(invite.body.inviteUrl).pathname.split('/').pop();
  const handle = `mate${joined}${Date.now() % 100000}`;
  const accepted = await api(node, 'POST', '/auth/accept-invite', {
    body: { token: inviteToken, email, name: 'Teammate', handle, password: 'long enough' },
  });
  assert.equal(accepted.status, 200);
  const login = await api(node, 'POST', '/auth/login', { body: { email, password: 'long enough', session: 'token' } });
  const me = await api(node, 'GET', '/me', { token: login.body.sessionToken });
  return { owner, mate: { token: login.body.sessionToken, me: me.body } };
}

describe('events across nodes', () => {
  test('messages posted through A by two people at once reach a client of B in order, each once', async () => {
    const { owner, mate } = await team(a);
    const channel = await general(a, owner.token);
    const watcher = await connect(b, mate.token);
    await watcher.next('hello');
    const sent = await Promise.all(
      [owner, mate].map(async (who) => {
        const ids = [];
        for (let i = 0; i < 12; i += 1) {
          const res = await post(a, who.token, channel.id, `from ${who.token.slice(0, 4)} #${i}`);
          assert.equal(res.status, 201);
          ids.push(res.body.message.id);
        }
        return ids;
      }),
    );
    await watcher.until((evs) => newMessages(evs, channel.id).length >= 24, 10000);
    await sleep(300); // anything delivered twice would arrive by now
    const got = newMessages(watcher.events, channel.id);
    assert.deepEqual(got.map((m) => m.id).sort(), sent.flat().sort());
    const seqs = got.map((m) => m.seq);
    assert.deepEqual(seqs, [...seqs].sort((x, y) => x - y), 'in seq order');
    const cursors = watcher.events.filter((e) => e._c).map((e) => e._c);
    assert.equal(new Set(cursors).size, cursors.length, 'no cursor twice');
    watcher.close();
  });

  test('a client dropped from A resumes on B with its cursor and gets every event it missed', async () => {
    const { owner } = await team(a);
    const channel = await general(a, owner.token);
    const first = await connect(a, owner.token);
    await first.next('hello');
    await post(a, owner.token, channel.id, 'before the drop');
    const seen = await first.until((evs) => evs.find((e) => e.type === 'message.new' && e.conversationId === channel.id));
    first.close();
    const missed = [];
    for (let i = 0; i < 8; i += 1) missed.push((await post(a, owner.token, channel.id, `missed ${i}`)).body.message.id);
    const resumed = await connect(b, owner.token, `&cursor=${encodeURIComponent(seen._c)}`);
    const ok = await resumed.next('resume.ok');
    assert.deepEqual(newMessages(resumed.events, channel.id).map((m) => m.id), missed);
    assert.equal(ok.replayed, resumed.events.filter((e) => e._c).length);
    // Live again on B: the next message through A arrives once, after the replay.
    const live = (await post(a, owner.token, channel.id, 'after the resume')).body.message.id;
    await resumed.until((evs) => newMessages(evs, channel.id).some((m) => m.id === live));
    await sleep(200);
    assert.deepEqual(newMessages(resumed.events, channel.id).map((m) => m.id), [...missed, live]);
    resumed.close();
  });

  test('a cursor older than the retained window gets the resync instruction, on either node', async () => {
    const { owner } = await team(a);
    const channel = await general(a, owner.token);
    const first = await connect(b, owner.token);
    await first.next('hello');
    await post(a, owner.token, channel.id, 'soon trimmed');
    const old = await first.until((evs) => evs.find((e) => e.type === 'message.new' && e.conversationId === channel.id));
    first.close();
    for (let i = 0; i < retention + 5; i += 1) await post(b, owner.token, channel.id, `filler ${i}`);
    for (const node of [a, b]) {
      const again = await connect(node, owner.token, `&cursor=${encodeURIComponent(old._c)}`);
      const resync = await again.next('resume.resync');
      assert.equal(resync.reason, 'too_old');
      assert.ok(resync.cursor, 'names the newest cursor to start from');
      assert.equal(again.events.filter((e) => e.type === 'message.new').length, 0, 'no partial replay');
      again.close();
    }
  });

  test('typing and presence cross nodes', async () => {
    const { owner, mate } = await team(a);
    const channel = await general(a, owner.token);
    const onA = await connect(a, owner.token);
    await onA.next('hello');
    const onB = await connect(b, mate.token);
    // The owner is connected to A only; B's hello lists them online all the same.
    await onB.until((evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === owner.me.memberId && e.status === 'online'));
    await onA.until((evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === mate.me.memberId && e.status === 'online'));
    assert.equal((await api(a, 'POST', `/conversations/${channel.id}/typing`, { token: owner.token })).status, 204);
    await onB.until((evs) => evs.find((e) => e.type === 'typing' && e.memberId === owner.me.memberId));
    onA.close();
    await onB.until((evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === owner.me.memberId && e.status === 'offline'));
    onB.close();
  });
});

describe('state shared by the nodes', () => {
  test('a realtime ticket used on one node is refused on the other', async () => {
    const u = await signUp(a);
    for (const [issuer, first, second] of [
      [a, b, a],
      [b, a, b],
    ]) {
      const t = await ticket(issuer, u.token);
      const used = openEvents(first, `format=json&ticket=${encodeURIComponent(t)}`, null);
      await used.next('hello');
      const again = openEvents(second, `format=json&ticket=${encodeURIComponent(t)}`, null);
      await again.until((_, closed) => closed);
      assert.equal(again.closed().code, 4401);
      assert.equal(again.events.length, 0);
      used.close();
    }
  });

  test('sign-in attempts count on both nodes together', async () => {
    const u = await signUp(a);
    const attempt = (node) => api(node, 'POST', '/auth/login', { body: { email: u.email, password: 'wrong guess!', session: 'token' } });
    const statuses = [];
    for (let i = 0; i < 11; i += 1) statuses.push((await attempt(i % 2 ? b : a)).status);
    assert.deepEqual(statuses.slice(0, 10), Array(10).fill(400));
    assert.equal(statuses[10], 429);
  });

  test('a file token from one node opens the file on the other', async () => {
    const u = await signUp(a);
    const form = new FormData();
    form.append('file', new Blob(['shared bytes'], { type: 'text/plain' }), 'note.txt');
    const up = await fetch(`${a.origin}/api/uploads`, { method: 'POST', headers: { authorization: `Bearer ${u.token}` }, body: form });
    assert.ok(up.ok, `upload: ${up.status}`);
    const { url } = await up.json();
    const ft = (await api(a, 'POST', '/auth/file-token', { token: u.token })).body.token;
    const res = await fetch(`${b.origin}${url}${url.includes('?') ? '&' : '?'}ft=${encodeURIComponent(ft)}`);
    assert.equal(res.status, 200);
    assert.equal(await res.text(), 'shared bytes');
  });

  test("a member removed through A hears it on B, and B closes that member's connection", async () => {
    const { owner, mate } = await team(a);
    const onB = await connect(b, mate.token);
    await onB.next('hello');
    const removed = await api(a, 'DELETE', `/workspaces/${owner.me.workspaceId}/members/${mate.me.user.id}`, { token: owner.token });
    assert.equal(removed.status, 204);
    const revoked = await onB.next('membership.revoked', 10000);
    assert.deepEqual([revoked.scope, revoked.workspaceId], ['workspace', owner.me.workspaceId]);
    await onB.until((_, closed) => closed, 10000);
    assert.equal(onB.closed().code, 4403);
  });
});

describe('losing a node', () => {
  test('kill -9 of A during a send storm loses no acknowledged message, and B keeps serving', async () => {
    const { owner, mate } = await team(b);
    const channel = await general(b, owner.token);
    const watcher = await connect(b, mate.token);
    await watcher.next('hello');
    const victim = await startServer([], { reuse: a });
    const acknowledged = [];
    let stop = false;
    const storm = [owner, mate].map(async (who) => {
      for (let i = 0; !stop && i < 200; i += 1) {
        try {
          const res = await post(victim, who.token, channel.id, `storm ${i}`);
          if (res.status === 201) acknowledged.push(res.body.message.id);
        } catch {
          return; // the node is gone
        }
      }
    });
    while (acknowledged.length < 15) await sleep(20);
    await victim.crash();
    stop = true;
    await Promise.all(storm);
    const after = (await post(b, owner.token, channel.id, 'B still serves')).body.message.id;
    const expected = [...acknowledged, after];
    await watcher.until((evs) => expected.every((id) => newMessages(evs, channel.id).some((m) => m.id === id)), 10000);
    const got = newMessages(watcher.events, channel.id).map((m) => m.id);
    assert.equal(new Set(got).size, got.length, 'each message once');
    // Stored is delivered: whatever A committed before it died is in the log and on the stream.
    const history = await api(b, 'GET', `/conversations/${channel.id}/messages?limit=100`, { token: owner.token });
    const stored = history.body.messages.map((m) => m.id).filter((id) => id !== after);
    for (const id of stored) assert.ok(got.includes(id), `stored message ${id} was delivered`);
    watcher.close();
  });
});

describe("the built-in bot's work", () => {
  test("a node starting up leaves a live node's run alone; a killed node's reply is posted once and its members go offline", async () => {
    const c = await startServer(['--demo', '--bot-reply-ms', '2500']);
    let d;
    try {
      const ada = await signInDemo(c, 'ada');
      const channel = await general(c, ada.token);
      const repliesTo = (events, message) => newMessages(events, channel.id).filter((m) => m.parentId === message.id);
      const finishedRun = (events, run) => (evs) => evs.find((e) => e.type === 'agent.run.finished' && e.runId === run.runId);

      const onC = await connect(c, ada.token);
      await onC.next('hello');
      const first = (await post(c, ada.token, channel.id, '@helper first')).body.message;
      const firstRun = await onC.next('agent.run.started');
      d = await startServer(['--bot-reply-ms', '2500'], { reuse: c });
      assert.equal((await onC.until(finishedRun(onC.events, firstRun), 15000)).status, 'ok');
      assert.equal(repliesTo(onC.events, first).length, 1);
      onC.close();

      // Ben is connected through C only.
      const ben = await signInDemo(c, 'ben');
      const benOnC = await connect(c, ben.token);
      await benOnC.next('hello');
      const onD = await connect(d, ada.token);
      await onD.next('hello');
      const benIs = (status) => (evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === ben.me.memberId && e.status === status);
      await onD.until(benIs('online'));
      const second = (await post(c, ada.token, channel.id, '@helper second')).body.message;
      const secondRun = await onD.next('agent.run.started');
      await c.crash();
      const finished = await onD.until(finishedRun(onD.events, secondRun), 20000);
      assert.equal(finished.status, 'ok');
      await sleep(1500); // a second answer would be swept by now
      assert.equal(repliesTo(onD.events, second).length, 1);
      // C never said goodbye: D announces Ben offline once C's renewals of his entry have lapsed.
      await onD.until(benIs('offline'), 60000);
      onD.close();
    } finally {
      await c.crash();
      await d?.stop();
    }
  });
});
