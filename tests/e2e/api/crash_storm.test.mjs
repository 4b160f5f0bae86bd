// kill -9 during a send storm, several rounds: every acknowledged message is stored, every stored
// message has its event in the log, and a client that resumes with its last cursor after each restart
// receives every stored message (or is told to resynchronise and reads them from history).
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { api, openEvents, signUp, startServer } from './helpers.mjs';

const ROUNDS = 6;
const SENDERS = 4;

let server;
after(() => server?.stop());

const ticketQuery = async (token) => `ticket=${encodeURIComponent((await api(server, 'POST', '/auth/ws-ticket', { token })).body.ticket)}&format=json`;

// Every stored top-level message of the conversation, oldest first.
async function history(token, conversationId) {
  const all = [];
  let beforeSeq = '';
  for (;;) {
    const page = await api(server, 'GET', `/conversations/${conversationId}/messages?limit=100${beforeSeq}`, { token });
    assert.equal(page.status, 200);
    all.unshift(...page.body.messages);
    if (!page.body.hasMore) return all;
    beforeSeq = `&beforeSeq=${page.body.messages[0].seq}`;
  }
}

// Posts as fast as it can until the server goes away; returns the ids the server acknowledged.
async function storm(token, conversationId, round, sender) {
  const acknowledged = [];
  for (let i = 0; ; i += 1) {
    try {
      const res = await api(server, 'POST', `/conversations/${conversationId}/messages`, {
        token,
        body: { bodyMd: `r${round} s${sender} #${i}`, clientMessageId: `r${round}-s${sender}-${i}` },
      });
      if (res.status === 201) acknowledged.push(res.body.message.id);
    } catch {
      return acknowledged; // the connection died with the server
    }
  }
}

test('kill -9 during a send storm leaves no stored message without its event', { timeout: 180000 }, async () => {
  server = await startServer();
  const user = await signUp(server);
  const conversations = (await api(server, 'GET', '/conversations', { token: user.token })).body.conversations;
  const channel = conversations.find((c) => c.kind === 'channel');
  assert.ok(channel, 'a new workspace has a channel');

  const start = openEvents(server, await ticketQuery(user.token));
  const firstCursor = (await start.next('hello')).rt.cursor ?? '0-0';
  start.close();

  const received = new Set();
  const acknowledged = [];
  let cursor = firstCursor;
  let resyncs = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    const live = openEvents(server, `${await ticketQuery(user.token)}&cursor=${cursor}`);
    await live.until((evs) => evs.find((e) => e.type === 'resume.ok' || e.type === 'resume.resync'));
    const senders = Array.from({ length: SENDERS }, (_, s) => storm(user.token, channel.id, round, s));
    await new Promise((r) => setTimeout(r, 150 + Math.floor(Math.random() * 350)));
    await server.crash();
    for (const ids of await Promise.all(senders)) acknowledged.push(...ids);
    await live.until((_, closed) => closed, 5000);
    for (const e of live.events) {
      if (e.type === 'resume.resync') resyncs += 1;
      if (e.type === 'message.new') received.add(e.message.id);
      if (e._c) cursor = e._c;
    }

    server = await startServer([], { reuse: server });
    // Resume after the restart: the replay must bring everything committed before the kill.
    const resumed = openEvents(server, `${await ticketQuery(user.token)}&cursor=${cursor}`);
    const outcome = await resumed.until((evs) => evs.find((e) => e.type === 'resume.ok' || e.type === 'resume.resync'));
    for (const e of resumed.events) {
      if (e.type === 'message.new') received.add(e.message.id);
      if (e._c) cursor = e._c;
    }
    if (outcome.type === 'resume.resync') {
      resyncs += 1;
      for (const m of await history(user.token, channel.id)) received.add(m.id);
      cursor = outcome.cursor;
    }
    resumed.close();
  }

  const stored = await history(user.token, channel.id);
  const storedIds = new Set(stored.map((m) => m.id));
  assert.ok(acknowledged.length > 0, 'the storm posted something');
  for (const id of acknowledged) assert.ok(storedIds.has(id), `acknowledged message ${id} was lost`);
  for (const id of storedIds) assert.ok(received.has(id), `stored message ${id} never reached the resuming client`);
  assert.deepEqual(
    stored.map((m) => m.seq),
    stored.map((_, i) => i + 1),
    'seq numbers are contiguous',
  );

  // The log itself: replaying from before the first round yields exactly one event per stored message.
  const replay = openEvents(server, `${await ticketQuery(user.token)}&cursor=${firstCursor}`);
  const done = await replay.until((evs) => evs.find((e) => e.type === 'resume.ok' || e.type === 'resume.resync'), 15000);
  assert.equal(done.type, 'resume.ok', `replay refused: ${JSON.stringify(done)}`);
  const logged = replay.events.filter((e) => e.type === 'message.new').map((e) => e.message.id);
  replay.close();
  assert.equal(logged.length, storedIds.size, 'one event per stored message');
  assert.deepEqual(new Set(logged), storedIds);
  console.log(`# ${ROUNDS} kills, ${stored.length} stored, ${acknowledged.length} acknowledged, ${resyncs} resyncs`);
});
