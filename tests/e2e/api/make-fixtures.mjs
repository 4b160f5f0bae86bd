// Regenerates fixtures/*.bin (binary realtime frames made by the real server) and, beside each, the JSON
// text frame the same server sent for the same event on a `format=json` connection. The expectations
// therefore come from the server, never from the decoder under test. The web client's frame reader is
// tested against these files too.
//   node tests/e2e/api/make-fixtures.mjs
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import { api, startServer } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await startServer(['--demo']);
try {
  const password = server.output().match(/ada@demo\.brindlow\.test\s+(\S+)/)[1];
  const token = (await api(server, 'POST', '/auth/login', { body: { email: 'ada@demo.brindlow.test', password, session: 'token' } })).body.sessionToken;
  const channel = (await api(server, 'GET', '/conversations', { token })).body.conversations.find((c) => c.name === 'general');
  // One binary and one JSON connection per step, opened together so both see the same events.
  const pairs = [];
  const open = async (query) => {
    const connect = async (format) => {
      const ticket = (await api(server, 'POST', '/auth/ws-ticket', { token })).body.ticket;
      const ws = new WebSocket(`ws://127.0.0.1:${server.port}/events?ticket=${ticket}${format}${query}`);
      const frames = [];
      ws.on('message', (data, isBinary) => frames.push(isBinary ? Buffer.from(data) : data.toString()));
      await new Promise((resolve, reject) => {
        ws.once('open', resolve);
        ws.once('error', reject);
      });
      return { ws, frames };
    };
    const binary = await connect('');
    const text = await connect('&format=json');
    return {
      binary,
      close() {
        binary.ws.close();
        text.ws.close();
        pairs.push({ binary: binary.frames, text: text.frames });
      },
    };
  };
  const live = await open('');
  await sleep(300);
  const hello = decodeFrame(live.binary.frames[0]);
  await api(server, 'POST', `/conversations/${channel.id}/messages`, { token, body: { bodyMd: 'Ping @helper, *please*' } });
  await api(server, 'POST', `/conversations/${channel.id}/typing`, { token });
  await sleep(1500);
  await api(server, 'POST', `/conversations/${channel.id}/read`, { token });
  await sleep(1200);
  live.close();
  const again = await open(`&cursor=${encodeURIComponent(hello.rt.cursor)}`);
  await sleep(400);
  again.close();
  const stale = await open('&cursor=1-999999');
  await sleep(300);
  stale.close();

  // Pairs each binary frame with the JSON frame of the same event: same type and cursor, and for events
  // without a cursor the next unused one of that type.
  const wanted = new Map();
  const names = { 'message.new': 'message-new', 'agent.run.started': 'agent-run-started', 'agent.run.finished': 'agent-run-finished' };
  for (const { binary, text } of pairs) {
    const written = text.map((t) => ({ text: t, event: JSON.parse(t), used: false }));
    for (const bytes of binary) {
      const event = decodeFrame(bytes);
      const match = written.find((w) => !w.used && w.event.type === event.type && (w.event._c ?? null) === (event._c ?? null));
      // Presence and pings depend on each connection's own timing; one without a twin is left out.
      if (!match) continue;
      match.used = true;
      let name = names[event.type] ?? event.type.replaceAll('.', '-');
      if (event.type === 'message.new' && event.message.parentId) name = 'message-new-reply';
      // hello and presence name the connection's own ids; any one of a kind will do.
      if (!wanted.has(name)) wanted.set(name, { bytes, json: match.event });
    }
  }
  const kinds = ['hello', 'message-new', 'message-new-reply', 'typing', 'conversation-read', 'presence-update', 'ping', 'resume-ok', 'resume-resync', 'agent-run-started', 'agent-run-finished'];
  const missing = kinds.filter((k) => !wanted.has(k));
  if (missing.length) throw new Error(`no recorded pair for ${missing.join(', ')}`);
  for (const [name, { bytes, json }] of wanted) {
    writeFileSync(path.join(out, `${name}.bin`), bytes);
    writeFileSync(path.join(out, `${name}.json`), JSON.stringify(json, null, 2) + '\n');
  }
  console.log(`wrote ${[...wanted.keys()].join(', ')}`);
} finally {
  await server.stop();
}
