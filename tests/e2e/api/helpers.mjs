// Starts the real server for a test file and offers small request helpers.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import { checkAnswer } from './contract.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const serverBin = process.env.BRINDLOW_SERVER_BIN ?? path.resolve(here, '../../../build/bin/brindlow-server');
export const protoPath = path.resolve(here, '../../../server/proto/realtime.proto');

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

// Under `scripts/pg-private run` each server gets a fresh database in that private cluster; otherwise
// the SQLite default in its data directory.
const pgCluster = process.env.BRINDLOW_TEST_POSTGRES;
let pgCounter = 0;

export const onPostgres = Boolean(pgCluster);
// Under `scripts/redis-private run` the servers on PostgreSQL also share that Redis as their event bus.
const busUrl = process.env.BRINDLOW_TEST_REDIS;

// A new empty database in the private cluster: { name, url }.
export function freshDatabase() {
  if (!pgCluster) return null;
  pgCounter += 1;
  const name = `api_${process.pid}_${pgCounter}`;
  execFileSync('psql', [pgCluster, '-qAtc', `CREATE DATABASE ${name}`]);
  return { name, url: pgCluster.replace('/postgres?', `/${name}?`) };
}

export function dropDatabase(db) {
  if (db) execFileSync('psql', [pgCluster, '-qAtc', `DROP DATABASE IF EXISTS ${db.name} WITH (FORCE)`]);
}

// `reuse`: a stopped or crashed server whose data directory and database the new one takes over.
// `sqlite`: stay on the SQLite default even in the PostgreSQL run.
export async function startServer(extraArgs = [], { reuse, sqlite = false } = {}) {
  const dataDir = reuse?.dataDir ?? mkdtempSync(path.join(tmpdir(), 'brindlow-api-'));
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const db = reuse ? reuse.db : sqlite ? null : freshDatabase();
  const dbArgs = db ? ['--database', db.url, ...(busUrl ? ['--bus', busUrl] : [])] : [];
  const proc = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, '--ping-interval-sec', '1', ...dbArgs, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => (stdout += d));
  proc.stderr.on('data', (d) => (stderr += d));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`server did not start:\n${stdout}\n${stderr}`)), 15000);
    const check = () => {
      if (stdout.includes('listening on')) {
        clearTimeout(timer);
        resolve();
      } else if (proc.exitCode !== null) {
        clearTimeout(timer);
        reject(new Error(`server exited ${proc.exitCode}:\n${stderr}`));
      } else setTimeout(check, 50);
    };
    check();
  });
  const server = {
    origin,
    port,
    dataDir,
    db,
    proc,
    output: () => stdout,
    log: () => stderr,
    // kill -9: no goodbye, nothing flushed; the data stays for a server started with { reuse }.
    async crash() {
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGKILL');
        await exited;
      }
    },
    async stop() {
      let stuck = false;
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        // A server that does not stop on SIGTERM is a failure, not a hang.
        const timer = setTimeout(() => {
          stuck = true;
          proc.kill('SIGKILL');
        }, 10000);
        await exited;
        clearTimeout(timer);
      }
      dropDatabase(db);
      rmSync(dataDir, { recursive: true, force: true });
      if (stuck) throw new Error(`server did not stop on SIGTERM:\n${stderr.slice(-2000)}`);
    },
  };
  return server;
}

// JSON request; returns { status, body, headers }.
export async function api(server, method, p, { body, token, cookie, headers = {}, raw } = {}) {
  const h = { accept: 'application/json', ...headers };
  if (body !== undefined && raw === undefined) h['content-type'] = 'application/json';
  if (token) h.authorization = `Bearer ${token}`;
  if (cookie) h.cookie = cookie;
  const res = await fetch(server.origin + '/api' + p, {
    method,
    headers: h,
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
    redirect: 'manual',
    signal: AbortSignal.timeout(30000),
  });
  const text = await res.text();
  let parsed = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = text;
  }
  checkAnswer(method, '/api' + p, res.status, res.headers.get('content-type'), parsed);
  return { status: res.status, body: parsed, headers: res.headers };
}

let counter = 0;
// Signs up a fresh account with its own workspace in token mode.
export async function signUp(server, overrides = {}) {
  counter += 1;
  const tag = `${Date.now().toString(36)}${counter}`;
  const account = {
    email: `user${tag}@example.com`,
    password: 'correct horse battery',
    name: `User ${tag}`,
    handle: `user${tag}`,
    workspaceName: `Team ${tag}`,
    session: 'token',
    ...overrides,
  };
  const res = await api(server, 'POST', '/auth/signup', { body: account });
  if (res.status !== 200) throw new Error(`signup failed: ${res.status} ${JSON.stringify(res.body)}`);
  const me = await api(server, 'GET', '/me', { token: res.body.sessionToken });
  return { ...account, token: res.body.sessionToken, me: me.body };
}

// Signs in one of the people a --demo server seeded (their passwords are printed once at start).
export async function signInDemo(server, name) {
  const email = `${name}@demo.brindlow.test`;
  const password = server.output().match(new RegExp(`${name}@demo\\.brindlow\\.test\\s+(\\S+)`))[1];
  const res = await api(server, 'POST', '/auth/login', { body: { email, password, session: 'token' } });
  if (res.status !== 200) throw new Error(`demo sign-in failed: ${res.status} ${JSON.stringify(res.body)}`);
  const me = await api(server, 'GET', '/me', { token: res.body.sessionToken });
  return { token: res.body.sessionToken, me: me.body };
}

// Acts as `who`: a signed-in account ({token}) or a spectator ({cookie}).
export function callerOf(server) {
  return (who, method, p, body) =>
    api(server, method, p, { ...(who.cookie ? { cookie: who.cookie } : { token: who.token }), body });
}

// The team most conversation tests act in: a --demo server whose workspace "demo" is public, Ada (its
// admin), Ben and Chloe signed in, an outsider with a team of their own, the id of #general, a spectator
// and `call`. Stop it with `team.server.stop()`.
export async function demoTeam(extraArgs = []) {
  const server = await startServer(['--demo', '--public-workspace', 'demo', ...extraArgs]);
  const [ada, ben, chloe] = await Promise.all(['ada', 'ben', 'chloe'].map((n) => signInDemo(server, n)));
  const outsider = await signUp(server);
  const call = callerOf(server);
  const general = (await call(ada, 'GET', '/conversations')).body.conversations.find((c) => c.name === 'general').id;
  // A spectator session starts through the watch page's button (a same-origin POST).
  const watch = await api(server, 'POST', '/watch/demo', { body: { session: 'cookie' } });
  const spectator = { cookie: cookieFrom(watch) };
  return { server, ada, ben, chloe, outsider, spectator, general, call };
}

export function cookieFrom(res) {
  const set = res.headers.get('set-cookie') ?? '';
  return set.split(';')[0];
}

// Newest mail in the development outbox whose text contains `needle`; returns the first URL in it.
export async function outboxLink(server, needle) {
  const res = await fetch(server.origin + '/api/dev/outbox');
  const html = await res.text();
  for (const article of html.split('<article>').slice(1)) {
    if (article.includes(needle)) {
      const m = article.match(/https?:\/\/[^\s<]+/);
      if (m) return m[0].replaceAll('&amp;', '&');
    }
  }
  return null;
}

// Opens /events and collects frames; `decode` turns a binary frame into an event object.
// A member's realtime stream, opened with a fresh one-time ticket and past its "hello".
export async function openStream(server, token, decode, extraQuery = '') {
  const { ticket } = (await api(server, 'POST', '/auth/ws-ticket', { token })).body;
  const events = openEvents(server, `ticket=${encodeURIComponent(ticket)}${extraQuery}`, decode);
  await events.next('hello');
  return events;
}

export function openEvents(server, query, decode) {
  const ws = new WebSocket(`ws://127.0.0.1:${server.port}/events?${query}`);
  const events = [];
  const waiters = [];
  let closeInfo = null;
  ws.on('message', (data, isBinary) => {
    const event = isBinary ? decode(data) : JSON.parse(data.toString());
    events.push(event);
    for (const w of [...waiters]) w();
  });
  ws.on('close', (code) => {
    closeInfo = { code };
    for (const w of [...waiters]) w();
  });
  const until = (predicate, ms = 5000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const found = predicate(events, closeInfo);
        if (found) {
          waiters.splice(waiters.indexOf(check), 1);
          clearTimeout(timer);
          resolve(found);
        }
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error(`timed out; got ${JSON.stringify(events.map((e) => e.type))} close=${JSON.stringify(closeInfo)}`));
      }, ms);
      waiters.push(check);
      check();
    });
  return {
    ws,
    events,
    closed: () => closeInfo,
    until,
    next: (type, ms) => until((evs) => evs.find((e) => e.type === type), ms),
    send: (obj) => ws.send(JSON.stringify(obj)),
    close: () => ws.close(),
  };
}
