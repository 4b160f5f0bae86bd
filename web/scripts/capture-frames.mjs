#!/usr/bin/env node
// Records real server frames for the reader's tests: one session receives binary frames, another the JSON
// text of the same events, while a signed-in user causes a spread of event kinds. Writes
// realtime/fixtures/server-frames.json. Needs a built server (build/bin/brindlow-server).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const root = join(web, '..');
const requireE2e = createRequire(join(root, 'tests/e2e/package.json'));
const WebSocket = requireE2e('ws');
const protobuf = requireE2e('protobufjs');
const Frame = protobuf
  .loadSync(join(root, 'server/proto/realtime.proto'))
  .lookupType('brindlow.realtime.Frame');
const port = 20000 + Math.floor(Math.random() * 20000);
const origin = `http://127.0.0.1:${port}`;
const data = mkdtempSync(join(tmpdir(), 'brindlow-frames-'));
const server = spawn(join(root, 'build/bin/brindlow-server'), [
  '--listen',
  `127.0.0.1:${port}`,
  '--data-dir',
  data,
  '--demo',
]);
let log = '';
server.stdout.on('data', (d) => (log += d));
server.stderr.on('data', (d) => (log += d));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

try {
  for (let i = 0; i < 100 && !/listening/.test(log); i++) await sleep(100);
  const password = /ada@demo\.brindlow\.test\s+(\S+)/.exec(log)[1];
  let cookie = '';
  const call = async (method, path, body) => {
    const res = await fetch(origin + '/api' + path, {
      method,
      headers: { 'content-type': 'application/json', cookie },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const setCookie = res.headers.get('set-cookie');
    if (setCookie) cookie = setCookie.split(';')[0];
    const text = await res.text();
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  await call('POST', '/auth/login', { email: 'ada@demo.brindlow.test', password, session: 'cookie' });
  const { conversations } = await call('GET', '/conversations');
  const channel = conversations.find((c) => c.kind === 'channel');

  const open = async (format) => {
    const { ticket } = await call('POST', '/auth/ws-ticket');
    const ws = new WebSocket(
      `ws://127.0.0.1:${port}/events?ticket=${ticket}${format === 'json' ? '&format=json' : ''}`,
    );
    const frames = [];
    ws.on('message', (data, isBinary) =>
      frames.push(isBinary ? Buffer.from(data).toString('base64') : data.toString()),
    );
    await new Promise((resolve, reject) => (ws.once('open', resolve), ws.once('error', reject)));
    ws.send(JSON.stringify({ type: 'subscribe', conversationId: channel.id }));
    return { ws, frames };
  };
  const binary = await open('binary');
  const text = await open('json');
  await sleep(300);

  const sent = await call('POST', `/conversations/${channel.id}/messages`, {
    bodyMd: 'Frames from the real server — ünïcödé 👋 @helper',
  });
  const messageId = (sent.message ?? sent).id;
  // Endpoints the server does not offer yet are skipped: fewer kinds, same check.
  const maybe = (...args) => call(...args).catch((err) => console.warn(`skipped: ${err.message}`));
  await maybe('POST', `/conversations/${channel.id}/typing`);
  await maybe('POST', `/messages/${messageId}/reactions`, { emoji: '🎉' });
  await maybe('PATCH', `/messages/${messageId}`, { bodyMd: 'edited' });
  await maybe('POST', `/conversations/${channel.id}/read`);
  await sleep(4000); // the demo bot answers the mention: agent runs and its reply
  await maybe('DELETE', `/messages/${messageId}`);
  await sleep(500);
  binary.ws.close();
  text.ws.close();

  // Pair each binary frame with the JSON text of the same event: by cursor, or for events without one
  // (hello, presence) with the next unused text frame of the same kind. The two sessions see each other
  // come and go, so a frame without a counterpart is left out.
  const textFrames = text.frames.map((t) => ({ text: t, event: JSON.parse(t), used: false }));
  const kindOf = (frame) => (frame.body === 'generic' ? JSON.parse(frame.generic.json).type : frame.body);
  const camel = (type) =>
    type.replace(/\.(\w)/g, (_, c) => c.toUpperCase()).replace(/^resume(Ok|Resync)$/, 'resume$1');
  const pairs = [];
  for (const b64 of binary.frames) {
    const frame = Frame.decode(Buffer.from(b64, 'base64'));
    const body = frame[frame.body] ?? {};
    const sameUncursored = (event) =>
      !event._c &&
      camel(event.type) === kindOf(frame) &&
      (body.memberId === undefined || body.memberId === event.memberId);
    const match = textFrames.find(
      (t) => !t.used && (frame.cursor ? t.event._c === frame.cursor : sameUncursored(t.event)),
    );
    if (!match) continue;
    match.used = true;
    pairs.push({ binary: b64, json: match.text });
  }
  const out = join(web, 'realtime/fixtures/server-frames.json');
  writeFileSync(out, JSON.stringify(pairs, null, 1) + '\n');
  console.log(`${pairs.length} frame pairs → ${out}`);
  console.log(pairs.map((p) => JSON.parse(p.json).type).join(' '));
} finally {
  server.kill();
  rmSync(data, { recursive: true, force: true });
}
