import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, cookieFrom, openEvents, signInDemo, signUp, startServer } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

let server;
before(async () => {
  server = await startServer(['--demo', '--public-workspace', 'demo']);
});
after(() => server.stop());

const ticket = async (token) => (await api(server, 'POST', '/auth/ws-ticket', { token })).body.ticket;
const connect = async (token, extra = '') => openEvents(server, `ticket=${encodeURIComponent(await ticket(token))}${extra}`, decodeFrame);
const general = async (token) => (await api(server, 'GET', '/conversations', { token })).body.conversations.find((c) => c.name === 'general');
const post = (token, conversationId, bodyMd, extra = {}) =>
  api(server, 'POST', `/conversations/${conversationId}/messages`, { token, body: { bodyMd, ...extra } });

// Fails instead of hanging when something the test waits for never happens.
const withTimeout = (promise, what, ms = 10000) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms).unref())]);

// Reads /events/stream into parsed events.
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
    const hello = await withTimeout(new Promise((resolve) => ok.once('message', (d) => resolve(JSON.parse(d.toString())))), 'the hello');
    assert.equal(hello.type, 'hello');
    ok.close();
    const foreign = new WebSocket(`ws://127.0.0.1:${server.port}/events`, { headers: { cookie: cookieFrom(login), origin: 'https://evil.example' } });
    const status = await withTimeout(
      new Promise((resolve, reject) => {
        foreign.once('unexpected-response', (_, res) => resolve(res.statusCode));
        foreign.once('open', () => reject(new Error('a WebSocket from another site was accepted')));
      }),
      'the refusal',
    );
    foreign.on('error', () => {}); // refused before it opened: that is the point
    foreign.terminate();
    assert.equal(status, 403);
  });

  test('a malformed client frame closes only its own connection with a protocol error', async () => {
    const u = await signUp(server);
    const bystander = await connect(u.token);
    await bystander.next('hello');
    const frames = ['{"type":1}', '{"type":null}', '{"type":[]}', '{"type":{}}', '[]', 'not json', '{"type":"subscribe","conversationId":7}'];
    for (const frame of frames) {
      const conn = await connect(u.token);
      await conn.next('hello');
      conn.ws.send(frame);
      const closed = await conn.until((_, c) => c);
      assert.equal(closed.code, 1002, frame);
    }
    // Everyone else is still served: the bystander's connection still gets events and new ones open.
    const channel = await general(u.token);
    assert.equal((await post(u.token, channel.id, 'still here')).status, 201);
    await bystander.until((evs) => evs.find((e) => e.type === 'message.new' && e.message?.bodyMd === 'still here'));
    const fresh = await connect(u.token);
    await fresh.next('hello');
    fresh.close();
    bystander.close();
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

  test('subscriptions are checked: a direct message of others stays silent', async () => {
    const ada = await signInDemo(server, 'ada');
    const ben = await signInDemo(server, 'ben');
    const chloe = await signInDemo(server, 'chloe');
    const dm = (await api(server, 'GET', '/conversations', { token: ada.token })).body.conversations.find((c) => c.kind === 'dm' && c.memberIds.includes(ben.me.memberId));
    const conn = await connect(chloe.token);
    await conn.next('hello');
    conn.send({ type: 'subscribe', conversationId: dm.id });
    assert.equal((await post(ben.token, dm.id, 'between ada and ben')).status, 201);
    // The marker is posted after the direct message, so once it arrives the other would have too.
    await post(ada.token, (await general(ada.token)).id, 'marker after the dm');
    await conn.until((evs) => evs.find((e) => e.type === 'message.new' && e.message.bodyMd === 'marker after the dm'));
    assert.deepEqual(conn.events.filter((e) => e.type === 'message.new').map((e) => e.message.bodyMd), ['marker after the dm']);
    conn.close();
  });

  test('typing events are limited per account', async () => {
    const u = await signUp(server);
    const channel = await general(u.token);
    const statuses = [];
    for (let i = 0; i < 61; i += 1) statuses.push((await api(server, 'POST', `/conversations/${channel.id}/typing`, { token: u.token })).status);
    assert.deepEqual([statuses.slice(0, 60).every((st) => st === 204), statuses[60]], [true, 429]);
  });

  test('posting is limited per account', async () => {
    const u = await signUp(server);
    const channel = await general(u.token);
    let refused = null;
    for (let i = 1; i <= 301 && !refused; i += 1) {
      const res = await post(u.token, channel.id, `flood ${i}`);
      if (res.status !== 201) refused = [i, res.status, res.body.error];
    }
    assert.deepEqual(refused, [301, 429, 'rate_limited']);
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

  test('replay after a resume leaves out direct messages of others, for members and spectators alike', async () => {
    const ada = await signInDemo(server, 'ada');
    const ben = await signInDemo(server, 'ben');
    const chloe = await signInDemo(server, 'chloe');
    const watch = await api(server, 'POST', '/watch/demo', { body: { session: 'token' } });
    const spectator = watch.body.sessionToken;
    const dm = (await api(server, 'GET', '/conversations', { token: ada.token })).body.conversations.find((c) => c.kind === 'dm' && c.memberIds.includes(ben.me.memberId));
    // Chloe over a WebSocket; the spectator over the event stream, which starts subscribed to every
    // public channel (so public events do reach it).
    const first = await connect(chloe.token);
    const chloeCursor = (await first.next('hello')).rt.cursor;
    first.close();
    const firstStream = await openStream(`ticket=${await ticket(spectator)}`);
    const spectatorCursor = (await firstStream.until((e) => e.type === 'hello')).rt.cursor;
    firstStream.abort();
    await post(ben.token, dm.id, 'private while away');
    await post(ada.token, dm.id, 'private reply while away');
    await post(ada.token, (await general(ada.token)).id, 'public while away');

    const again = await connect(chloe.token, `&cursor=${encodeURIComponent(chloeCursor)}`);
    const ok = await again.next('resume.ok');
    assert.deepEqual(again.events.filter((e) => e.type === 'message.new').map((e) => e.message.bodyMd), ['public while away']);
    assert.equal(ok.replayed, 1);
    again.close();
    const stream = await openStream(`ticket=${await ticket(spectator)}&cursor=${encodeURIComponent(spectatorCursor)}`);
    const streamOk = await stream.until((e) => e.type === 'resume.ok');
    assert.deepEqual(stream.events.filter((e) => e.type === 'message.new').map((e) => e.message.bodyMd), ['public while away']);
    assert.equal(streamOk.replayed, 1);
    stream.abort();
    // Ben, a member of the direct message, does get it replayed.
    const benFirst = await connect(ben.token);
    const benCursor = (await benFirst.next('hello')).rt.cursor;
    benFirst.close();
    await post(ada.token, dm.id, 'for ben only');
    const benAgain = await connect(ben.token, `&cursor=${encodeURIComponent(benCursor)}`);
    await benAgain.next('resume.ok');
    assert.deepEqual(benAgain.events.filter((e) => e.type === 'message.new').map((e) => e.message.bodyMd), ['for ben only']);
    benAgain.close();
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
    await withTimeout(stream.done, 'the stream to end');
  });

  test('an unauthorised stream answers 401', async () => {
    const res = await fetch(`${server.origin}/events/stream?ticket=nope`);
    assert.equal(res.status, 401);
  });
});
