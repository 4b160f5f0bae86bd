// Regenerates fixtures/*.bin (binary realtime frames made by the real server) and the expected event
// JSON beside each. The web client's frame reader is tested against these files.
//   node tests/e2e/api/make-fixtures.mjs
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import { api, startServer } from './helpers.mjs';
import { decodeFrame } from './wire.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const server = await startServer(['--demo']);
try {
  const password = server.output().match(/ada@demo\.brindlow\.test\s+(\S+)/)[1];
  const token = (await api(server, 'POST', '/auth/login', { body: { email: 'ada@demo.brindlow.test', password, session: 'token' } })).body.sessionToken;
  const channel = (await api(server, 'GET', '/conversations', { token })).body.conversations.find((c) => c.name === 'general');
  const frames = [];
  const open = async (query) => {
    const ticket = (await api(server, 'POST', '/auth/ws-ticket', { token })).body.ticket;
    const ws = new WebSocket(`ws://127.0.0.1:${server.port}/events?ticket=${ticket}${query}`);
    ws.on('message', (data) => frames.push(Buffer.from(data)));
    await new Promise((r) => ws.once('open', r));
    return ws;
  };
  const ws = await open('');
  await new Promise((r) => setTimeout(r, 300));
  const hello = decodeFrame(frames[0]);
  await api(server, 'POST', `/conversations/${channel.id}/messages`, { token, body: { bodyMd: 'Ping @helper, *please*' } });
  await api(server, 'POST', `/conversations/${channel.id}/typing`, { token });
  await new Promise((r) => setTimeout(r, 1500));
  await api(server, 'POST', `/conversations/${channel.id}/read`, { token });
  await new Promise((r) => setTimeout(r, 1200));
  ws.close();
  const again = await open(`&cursor=${encodeURIComponent(hello.rt.cursor)}`);
  await new Promise((r) => setTimeout(r, 400));
  again.close();
  const stale = await open('&cursor=1-999999');
  await new Promise((r) => setTimeout(r, 300));
  stale.close();

  const wanted = new Map();
  const names = { 'message.new': 'message-new', 'agent.run.started': 'agent-run-started', 'agent.run.finished': 'agent-run-finished' };
  for (const bytes of frames) {
    const event = decodeFrame(bytes);
    let name = names[event.type] ?? event.type.replaceAll('.', '-');
    if (event.type === 'message.new' && event.message.parentId) name = 'message-new-reply';
    if (!wanted.has(name)) wanted.set(name, { bytes, event });
  }
  for (const [name, { bytes, event }] of wanted) {
    writeFileSync(path.join(out, `${name}.bin`), bytes);
    writeFileSync(path.join(out, `${name}.json`), JSON.stringify(event, null, 2) + '\n');
  }
  console.log(`wrote ${[...wanted.keys()].join(', ')}`);
} finally {
  await server.stop();
}
