// `brindlow-server migrate-data` moves a demo data directory from SQLite into PostgreSQL: every row
// arrives, people stay signed in, history, uploads and realtime cursors carry over. Runs in the
// PostgreSQL pass of this suite.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { api, freshDatabase, onPostgres, openEvents, serverBin, signInDemo, startServer } from './helpers.mjs';

const post = (server, token, conversationId, bodyMd) =>
  api(server, 'POST', `/conversations/${conversationId}/messages`, { token, body: { bodyMd } });

test('migrate-data moves a demo data directory into PostgreSQL', { skip: !onPostgres && 'PostgreSQL pass only' }, async () => {
  const old = await startServer(['--demo'], { sqlite: true });
  const ada = await signInDemo(old, 'ada');
  const general = (await api(old, 'GET', '/conversations', { token: ada.token })).body.conversations.find((c) => c.name === 'general');
  for (let i = 0; i < 5; i += 1) assert.equal((await post(old, ada.token, general.id, `before the move ${i}`)).status, 201);
  const form = new FormData();
  form.append('file', new Blob(['plain words'], { type: 'text/plain' }), 'notes.txt');
  const uploaded = await (await fetch(old.origin + '/api/uploads', { method: 'POST', body: form, headers: { authorization: `Bearer ${ada.token}` } })).json();
  const ws = openEvents(old, `ticket=${(await api(old, 'POST', '/auth/ws-ticket', { token: ada.token })).body.ticket}&format=json`);
  const cursor = (await ws.next('hello')).rt.cursor;
  ws.close();
  const before = (await api(old, 'GET', `/conversations/${general.id}/messages?limit=100`, { token: ada.token })).body.messages;
  // The bot platform moves too: workspaces with their bots, wallets and the team's links.
  const platformReads = ['/me/tarnwick/workspaces', '/me/tarnwick/balance', '/tarnwick-bots'];
  const platformBefore = await Promise.all(platformReads.map(async (p) => (await api(old, 'GET', p, { token: ada.token })).body));
  await old.crash(); // stopped; its directory stays for the move

  const target = freshDatabase();
  const refused = spawnSync(serverBin, ['migrate-data', '--from', `sqlite:${old.dataDir}/brindlow.db`, '--to', 'mysql://x']);
  assert.equal(refused.status, 2);
  const out = execFileSync(serverBin, ['migrate-data', '--from', `sqlite:${old.dataDir}/brindlow.db`, '--to', target.url]).toString();
  assert.match(out, /copied \d+ rows/);
  assert.match(out, /messages: \d+/);
  // A second run into the now filled database is refused and changes nothing.
  const again = spawnSync(serverBin, ['migrate-data', '--from', `sqlite:${old.dataDir}/brindlow.db`, '--to', target.url]);
  assert.equal(again.status, 1);
  assert.match(again.stderr.toString(), /already holds data/);

  const moved = await startServer([], { reuse: { dataDir: old.dataDir, db: target } });
  try {
    // The old session token still works, and a password sign-in too.
    const history = await api(moved, 'GET', `/conversations/${general.id}/messages?limit=100`, { token: ada.token });
    assert.equal(history.status, 200);
    assert.deepEqual(history.body.messages, before);
    const platformAfter = await Promise.all(platformReads.map(async (p) => (await api(moved, 'GET', p, { token: ada.token })).body));
    // Run states are evaluated when read; the rest must match exactly.
    const settled = (reads) => JSON.parse(JSON.stringify(reads).replaceAll(/"runState":"\w+"/g, '"runState":"-"'));
    assert.deepEqual(settled(platformAfter), settled(platformBefore));
    const login = await api(moved, 'POST', '/auth/login', {
      body: { email: 'ada@demo.brindlow.test', password: old.output().match(/ada@demo\.brindlow\.test\s+(\S+)/)[1], session: 'token' },
    });
    assert.equal(login.status, 200);
    const ft = (await api(moved, 'POST', '/auth/file-token', { token: ada.token })).body.token;
    const file = await fetch(`${moved.origin}${uploaded.url}?ft=${encodeURIComponent(ft)}`);
    assert.equal(file.status, 200);
    assert.equal(await file.text(), 'plain words');
    // New messages continue the conversation's seq; a cursor from before the move still resumes.
    const next = await post(moved, ada.token, general.id, 'after the move');
    assert.equal(next.body.message.seq, before.at(-1).seq + 1);
    const resumed = openEvents(moved, `ticket=${(await api(moved, 'POST', '/auth/ws-ticket', { token: ada.token })).body.ticket}&format=json&cursor=${cursor}`);
    const outcome = await resumed.until((evs) => evs.find((e) => e.type === 'resume.ok' || e.type === 'resume.resync'));
    resumed.close();
    assert.equal(outcome.type, 'resume.ok');
    assert.ok(resumed.events.some((e) => e.type === 'message.new' && e.message.bodyMd === 'after the move'));
  } finally {
    await moved.stop(); // drops the target database too
  }
});
