import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, cookieFrom, openEvents, signUp, startServer } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

let server;
before(async () => {
  server = await startServer(['--demo']);
});
after(() => server.stop());

const ticket = async (token) => (await api(server, 'POST', '/auth/ws-ticket', { token })).body.ticket;
const connect = async (token, extra = '') => openEvents(server, `ticket=${encodeURIComponent(await ticket(token))}${extra}`, decodeFrame);
const general = async (token) => (await api(server, 'GET', '/conversations', { token })).body.conversations.find((c) => c.name === 'general');
const post = (token, conversationId, bodyMd, extra = {}) =>
  api(server, 'POST', `/conversations/${conversationId}/messages`, { token, body: { bodyMd, ...extra } });

// Two members of one workspace: the owner and a teammate who joined through an emailed invitation.
let joined = 0;
async function team() {
  const owner = await signUp(server);
  joined += 1;
  const email = `mate${joined}${Date.now()}@example.com`;
  const invite = await api(server, 'POST', '/auth/invite', { token: owner.token, body: { email } });
  const token = new URL(invite.body.inviteUrl).pathname.split('/').pop();
  const accepted = await api(server, 'POST', '/auth/accept-invite', {
    body: { token, email, name: 'Teammate', handle: `mate${joined}${Date.now() % 100000}`, password: 'long enough' },
  });
  assert.equal(accepted.status, 200);
  const login = await api(server, 'POST', '/auth/login', { body: { email, password: 'long enough', session: 'token' } });
  return { owner, mateToken: login.body.sessionToken };
}

describe('tickets and the hello', () => {
  test('a ticket works once; binary frames decode with protobuf into the hello with resume information', async () => {
    const u = await signUp(server);
    const t = await ticket(u.token);
    const first = openEvents(server, `ticket=${t}`, decodeFrame);
    const hello = await first.next('hello');
    assert.equal(hello.memberId, u.me.memberId);
    assert.equal(hello.userId, u.me.user.id);
    assert.equal(hello.rt.v, 1);
    assert.equal(hello.rt.resume, true);
    assert.equal(hello.rt.workspaceId, u.me.workspaceId);
    assert.match(hello.rt.cursor, /^\d+-\d+$/);
    assert.equal(first.events[0].type, 'hello'); // the hello comes first
    first.close();

    const reused = openEvents(server, `ticket=${t}`, decodeFrame);
    const closed = await reused.until((_, c) => c);
    assert.equal(closed.code, 4401);
    const none = openEvents(server, '', decodeFrame);
    assert.equal((await none.until((_, c) => c)).code, 4401);
    assert.equal((await api(server, 'POST', '/auth/ws-ticket')).status, 401);
  });

  test('cookie sessions connect without a ticket; other sites may not', async () => {
    const u = await signUp(server);
    const login = await api(server, 'POST', '/auth/login', { body: { email: u.email, password: u.password, session: 'cookie' } });
    const { default: WebSocket } = await import('ws');
    const ok = new WebSocket(`ws://127.0.0.1:${server.port}/events?format=json`, { headers: { cookie: cookieFrom(login), origin: server.origin } });
    const hello = await new Promise((resolve) => ok.once('message', (d) => resolve(JSON.parse(d.toString()))));
    assert.equal(hello.type, 'hello');
    ok.close();
    const foreign = new WebSocket(`ws://127.0.0.1:${server.port}/events`, { headers: { cookie: cookieFrom(login), origin: 'https://evil.example' } });
    const status = await new Promise((resolve) => foreign.once('unexpected-response', (_, res) => resolve(res.statusCode)));
    assert.equal(status, 403);
  });

  test('pings arrive while the connection is idle', async () => {
    const u = await signUp(server);
    const conn = await connect(u.token);
    await conn.next('ping', 4000);
    conn.close();
  });
});

describe('live events', () => {
  test('message.new reaches members with a cursor; conversation.read reaches only the reader', async () => {
    const { owner, mateToken } = await team();
    const channel = await general(owner.token);
    const ownerConn = await connect(owner.token);
    const mateConn = await connect(mateToken);
    await ownerConn.next('hello');
    await mateConn.next('hello');

    const sent = await post(owner.token, channel.id, `hello @${owner.handle}`);
    assert.equal(sent.status, 201);
    const seen = await mateConn.next('message.new');
    assert.equal(seen.message.id, sent.body.message.id);
    assert.equal(seen.message.bodyMd, sent.body.message.bodyMd);
    assert.deepEqual(seen.message.mentions, [owner.me.memberId]);
    assert.equal(seen.message.ts, sent.body.message.ts);
    assert.match(seen._c, /^\d+-\d+$/);

    const mateList = await api(server, 'GET', '/conversations', { token: mateToken });
    assert.equal(mateList.body.conversations.find((c) => c.id === channel.id).unreadCount, 1);
    assert.equal((await api(server, 'POST', `/conversations/${channel.id}/read`, { token: mateToken })).status, 204);
    const read = await mateConn.next('conversation.read');
    assert.equal(read.unread, false);
    assert.ok(read.lastReadAt);
    await post(owner.token, channel.id, 'marker after the read');
    await ownerConn.until((evs) => evs.filter((e) => e.type === 'message.new').length === 2);
    assert.equal(ownerConn.events.some((e) => e.type === 'conversation.read'), false);
    ownerConn.close();
    mateConn.close();
  });

  test('presence follows connections', async () => {
    const { owner, mateToken } = await team();
    const watcher = await connect(owner.token);
    await watcher.next('hello');
    const mate = await connect(mateToken);
    const mateHello = await mate.next('hello');
    const online = await watcher.until((evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === mateHello.memberId && e.status === 'online'));
    assert.ok(online);
    mate.close();
    await watcher.until((evs) => evs.find((e) => e.type === 'presence.update' && e.memberId === mateHello.memberId && e.status === 'offline'));
    watcher.close();
  });

  test('subscriptions are checked: a private conversation of others stays silent', async () => {
    const { owner, mateToken } = await team();
    const conn = await connect(mateToken);
    await conn.next('hello');
    conn.send({ type: 'subscribe', conversationId: 'c_doesnotexist' });
    conn.send({ type: 'subscribe', conversationId: 42 });
    conn.send('not json at all');
    // Still alive and still delivering after junk input.
    const channel = await general(owner.token);
    await post(owner.token, channel.id, 'after junk');
    await conn.next('message.new');
    conn.close();
  });

  test('the demo bot answers a mention with a reply and a run', async () => {
    const ada = await api(server, 'POST', '/auth/login', {
      body: { email: 'ada@demo.brindlow.test', password: server.output().match(/ada@demo\.brindlow\.test\s+(\S+)/)[1], session: 'token' },
    });
    const token = ada.body.sessionToken;
    const channel = await general(token);
    const conn = await connect(token);
    await conn.next('hello');
    const sent = await post(token, channel.id, 'hey @helper what is new?');
    const started = await conn.next('agent.run.started');
    assert.equal(started.trigger, 'mention');
    assert.equal(started.agentHandle, 'helper');
    const reply = await conn.until((evs) => evs.find((e) => e.type === 'message.new' && e.message.memberId !== sent.body.message.memberId));
    assert.equal(reply.message.parentId, sent.body.message.id);
    assert.match(reply.message.bodyMd, /@ada/);
    const finished = await conn.next('agent.run.finished');
    assert.deepEqual([finished.runId, finished.status], [started.runId, 'ok']);
    conn.close();
  });
});

describe('resume', () => {
  test('a known cursor replays what was missed, then resume.ok', async () => {
    const { owner, mateToken } = await team();
    const channel = await general(owner.token);
    const first = await connect(mateToken);
    const hello = await first.next('hello');
    first.close();
    await post(owner.token, channel.id, 'missed one');
    await post(owner.token, channel.id, 'missed two');
    const again = await connect(mateToken, `&cursor=${encodeURIComponent(hello.rt.cursor)}`);
    const ok = await again.next('resume.ok');
    const replayed = again.events.filter((e) => e.type === 'message.new').map((e) => e.message.bodyMd);
    assert.deepEqual(replayed, ['missed one', 'missed two']);
    assert.equal(ok.replayed, 2);
    // Replayed events precede resume.ok, so a client adopting its cursor never drops them.
    assert.ok(again.events.indexOf(ok) > again.events.findIndex((e) => e.type === 'message.new'));
    again.close();
  });

  test('an unknown or malformed cursor answers resume.resync with the newest cursor', async () => {
    const u = await signUp(server);
    for (const cursor of ['999999999999-999999999', 'garbage']) {
      const conn = await connect(u.token, `&cursor=${encodeURIComponent(cursor)}`);
      const resync = await conn.next('resume.resync');
      assert.equal(resync.reason, 'unknown_cursor');
      assert.match(resync.cursor, /^\d+-\d+$/);
      conn.close();
    }
  });

  test('signing out closes the live connection with 4401', async () => {
    const u = await signUp(server);
    const conn = await connect(u.token);
    await conn.next('hello');
    await api(server, 'POST', '/auth/logout', { token: u.token });
    assert.equal((await conn.until((_, c) => c)).code, 4401);
  });
});

describe('server-sent events', () => {
  async function openStream(query) {
    const controller = new AbortController();
    const res = await fetch(`${server.origin}/events/stream?${query}`, { headers: { accept: 'text/event-stream' }, signal: controller.signal });
    const events = [];
    const done = (async () => {
      const decoder = new TextDecoder();
      let buf = '';
      try {
        for await (const chunk of res.body) {
          buf += decoder.decode(chunk, { stream: true });
          let i;
          while ((i = buf.indexOf('\n\n')) >= 0) {
            const block = buf.slice(0, i);
            buf = buf.slice(i + 2);
            const data = block.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trimStart()).join('\n');
            if (data) events.push(JSON.parse(data));
          }
        }
      } catch {
        /* aborted */
      }
    })();
    const until = async (pred, ms = 5000) => {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        const hit = events.find(pred);
        if (hit) return hit;
        await new Promise((r) => setTimeout(r, 20));
      }
      throw new Error(`timed out; got ${JSON.stringify(events.map((e) => e.type))}`);
    };
    return { res, events, until, done, abort: () => controller.abort() };
  }

  test('hello lists the subscriptions; sign-out sends the farewell with 4401', async () => {
    const u = await signUp(server);
    const channel = await general(u.token);
    const stream = await openStream(`ticket=${await ticket(u.token)}`);
    assert.equal(stream.res.status, 200);
    assert.match(stream.res.headers.get('content-type'), /text\/event-stream/);
    const hello = await stream.until((e) => e.type === 'hello');
    assert.ok(hello.subscribedConversations.includes(channel.id));
    await post(u.token, channel.id, 'over sse');
    const msg = await stream.until((e) => e.type === 'message.new');
    assert.match(msg._c, /^\d+-\d+$/);
    await api(server, 'POST', '/auth/logout', { token: u.token });
    const bye = await stream.until((e) => e.type === 'bye');
    assert.equal(bye.code, 4401);
    await stream.done;
  });

  test('an unauthorised stream answers 401', async () => {
    const res = await fetch(`${server.origin}/events/stream?ticket=nope`);
    assert.equal(res.status, 401);
  });
});
