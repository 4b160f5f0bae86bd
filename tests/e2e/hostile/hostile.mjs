// Hostile requests for every operation of the API document, sent as an outsider, a guest, a member and an
// admin (and with no session at all) to a server built with AddressSanitizer and UndefinedBehaviorSanitizer.
// Fails on any 5xx, any sanitizer report or crash, any JSON answer that breaks its schema, and any answer
// to an outsider naming another team's things that is not a refusal.
//
//   node hostile.mjs SERVER_BINARY       (HOSTILE_SEED, HOSTILE_PER_OP, HOSTILE_SECONDS tune the run)
//
// The seed fixes the run: the same seed sends the same requests in the same order.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkAnswer, operations } from '../api/contract.mjs';
import { freePort } from '../api/helpers.mjs';
import { bodyVariants, hostileSegments, queryVariants, rng, sampleOf } from './generate.mjs';

const serverBin = process.argv[2];
const seed = Number(process.env.HOSTILE_SEED ?? 37);
const perOp = Number(process.env.HOSTILE_PER_OP ?? 4);
const deadline = Date.now() + 1000 * Number(process.env.HOSTILE_SECONDS ?? 420);
const random = rng(seed);

const SANITIZER = /AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:/;

async function startServer() {
  const dataDir = mkdtempSync(path.join(tmpdir(), 'brindlow-hostile-'));
  const port = await freePort();
  const proc = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, '--demo', '--dev', '--public-workspace', 'demo'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      ASAN_OPTIONS: 'detect_leaks=0:halt_on_error=1:abort_on_error=0',
      UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
    },
  });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => (stdout += d));
  proc.stderr.on('data', (d) => (stderr += d));
  await new Promise((resolve, reject) => {
    const started = Date.now();
    const check = () => {
      if (stdout.includes('listening on')) resolve();
      else if (proc.exitCode !== null) reject(new Error(`server exited ${proc.exitCode}:\n${stderr}`));
      else if (Date.now() - started > 60000) reject(new Error(`server did not start:\n${stderr}`));
      else setTimeout(check, 50);
    };
    check();
  });
  return {
    origin: `http://127.0.0.1:${port}`,
    proc,
    output: () => stdout,
    log: () => stderr,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        const timer = setTimeout(() => proc.kill('SIGKILL'), 15000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

let server;
const failures = [];
let sent = 0;

async function send(method, urlPath, { who, body, raw, contentType } = {}) {
  const headers = { accept: 'application/json' };
  if (who?.token) headers.authorization = `Bearer ${who.token}`;
  let payload;
  if (raw !== undefined) {
    payload = raw;
    headers['content-type'] = contentType ?? 'application/json';
  } else if (body !== undefined) {
    payload = JSON.stringify(body);
    headers['content-type'] = 'application/json';
  }
  sent += 1;
  const res = await fetch(server.origin + urlPath, {
    method,
    headers,
    body: payload,
    redirect: 'manual',
    signal: AbortSignal.timeout(60000),
  });
  const text = await res.text();
  let parsed = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    // not JSON: checked by content type below
  }
  return { status: res.status, body: parsed, contentType: res.headers.get('content-type') ?? '' };
}

async function call(who, method, p, body) {
  const res = await send(method, '/api' + p, { who, body });
  if (res.status >= 300) throw new Error(`setup ${method} ${p}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}

async function signInDemo(name) {
  const email = `${name}@demo.brindlow.test`;
  const password = server.output().match(new RegExp(`${name}@demo\\.brindlow\\.test\\s+(\\S+)`))[1];
  const { sessionToken } = await call(null, 'POST', '/auth/login', { email, password, session: 'token' });
  const me = await call({ token: sessionToken }, 'GET', '/me');
  return { name, token: sessionToken, me, password };
}

// The demo team and its things: the ids every path parameter is filled with.
async function buildWorld() {
  const ada = await signInDemo('ada');
  const ben = await signInDemo('ben');
  const chloe = await signInDemo('chloe');
  await call(ada, 'POST', `/dev/members/${chloe.me.memberId}/role`, { role: 'guest' });
  const tag = seed.toString(36);
  const outsiderBody = {
    email: `outsider${tag}@example.com`,
    password: 'correct horse battery',
    name: 'Outsider',
    handle: `outsider${tag}`,
    workspaceName: 'Elsewhere',
    session: 'token',
  };
  const signed = await call(null, 'POST', '/auth/signup', outsiderBody);
  const outsider = { name: 'outsider', token: signed.sessionToken };
  const conversations = (await call(ada, 'GET', '/conversations')).conversations;
  const general = conversations.find((c) => c.name === 'general');
  const message = (await call(ada, 'POST', `/conversations/${general.id}/messages`, { bodyMd: 'hostile fixture' })).message;
  const task = (await call(ada, 'POST', '/tasks', { title: 'hostile fixture' })).task;
  const comment = (await call(ada, 'POST', `/tasks/${task.id}/comments`, { bodyMd: 'fixture comment' })).comment;
  const agents = (await call(ada, 'GET', '/agents')).agents;
  const link = await call(ada, 'POST', '/auth/invite-links');
  await call(ada, 'POST', '/auth/invite', { email: `invitee${tag}@example.com`, role: 'member' });
  const invites = (await call(ada, 'GET', '/auth/invites')).invites;
  const ids = {
    conversations: general.id,
    messages: message.id,
    tasks: task.id,
    goals: 'g_' + 'x'.repeat(10),
    agents: agents[0]?.id ?? 'a_none',
    workspaces: ada.me.workspaceId,
    invites: invites[0]?.id ?? 'i_none',
    'invite-links': link.inviteLinkId,
    notifications: 'n_none',
    'tarnwick-bots': agents[0]?.id ?? 'a_none',
  };
  const named = {
    memberId: ben.me.memberId,
    userId: ben.me.user.id,
    commentId: comment.id,
    handle: 'demo',
    key: 'k'.repeat(24),
    name: 'file.txt',
    token: 't'.repeat(32),
    linkId: 'l_none',
    artifactId: 'ar_none',
    botId: 'b_none',
    agentId: ids.agents,
  };
  return { roles: { anonymous: null, outsider, guest: chloe, member: ben, admin: ada }, ids, named };
}

// A path with its parameters filled: the team's own ids (what the outsider must be refused), or one of
// the hostile segments.
function fillPath(template, world, hostile) {
  const parts = template.split('/');
  return parts
    .map((seg, i) => {
      if (!seg.startsWith('{')) return seg;
      if (hostile) return hostileSegments[Math.floor(random() * hostileSegments.length)];
      const name = seg.slice(1, -1);
      if (name === 'id') {
        const area = parts[i - 1] === 'dev' ? parts[i - 1] : parts[i - 1];
        return encodeURIComponent(world.ids[area] ?? 'x_none');
      }
      return encodeURIComponent(world.named[name] ?? 'x_none');
    })
    .join('/');
}

// Operations that end or replace the caller's session, or that the run must not use with a real
// session: the session-ending ones are sent with no session only.
const SESSION_ENDING = new Set(['POST /api/auth/logout', 'POST /api/account/delete', 'POST /api/auth/change-password']);
// Team-scoped ids in the path: an outsider gets a refusal. Public operations take capabilities instead.
const outsiderMustBeRefused = (o) => o.op['x-access'] !== 'public' && o.params > 0 && !o.template.startsWith('/api/me/');

function record(kind, where, detail) {
  failures.push(`${kind}: ${where}${detail ? `\n    ${String(detail).slice(0, 800).replaceAll('\n', '\n    ')}` : ''}`);
}

function pick(list, n) {
  const copy = [...list];
  for (let i = copy.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy.slice(0, n);
}

async function exercise(o, world) {
  const key = `${o.method} ${o.template}`;
  const bodySchema = o.op.requestBody?.content?.['application/json']?.schema;
  const hasJsonBody = Boolean(bodySchema);
  const valid = hasJsonBody ? sampleOf(bodySchema) : undefined;
  const variants = [{ label: 'valid', body: valid }];
  if (hasJsonBody) variants.push(...pick(bodyVariants(bodySchema, valid), perOp));
  if (o.method === 'GET') variants.push(...pick(queryVariants(), Math.ceil(perOp / 2)));
  variants.push({ label: 'hostile path', body: valid, hostilePath: true });

  const roles = SESSION_ENDING.has(key) ? ['anonymous'] : Object.keys(world.roles);
  for (const role of roles) {
    const who = world.roles[role];
    for (const v of variants) {
      if (Date.now() > deadline) return false;
      let url = fillPath(o.template, world, v.hostilePath && o.params > 0);
      if (v.query) url += v.query;
      const where = `${key} as ${role} [${v.label}]`;
      let res;
      try {
        res = await send(o.method, url, { who, body: v.raw === undefined ? v.body : undefined, raw: v.raw, contentType: v.contentType });
      } catch (e) {
        record('no answer', where, e.message);
        if (server.proc.exitCode !== null || server.proc.signalCode !== null) return false;
        continue;
      }
      if (res.status >= 500) record(`${res.status}`, where, JSON.stringify(res.body));
      try {
        checkAnswer(o.method, url, res.status, res.contentType, res.body);
      } catch (e) {
        record('schema', where, e.message);
      }
      if (role === 'outsider' && outsiderMustBeRefused(o) && !v.hostilePath && res.status < 400)
        record('outsider not refused', where, `${res.status} ${JSON.stringify(res.body).slice(0, 300)}`);
      if (SANITIZER.test(server.log())) return false;
    }
  }
  return true;
}

async function main() {
  server = await startServer();
  let outOfTime = false;
  try {
    const world = await buildWorld();
    // Deletions last, so the things the other operations name still exist while they run.
    const ordered = [...operations].sort((a, b) => (a.method === 'DELETE') - (b.method === 'DELETE'));
    for (const o of ordered) {
      if (!(await exercise(o, world))) {
        outOfTime = Date.now() > deadline;
        break;
      }
    }
  } finally {
    await server.stop();
  }
  const log = server.log();
  const report = log.search(SANITIZER);
  if (report >= 0) record('sanitizer', 'server', log.slice(Math.max(0, report - 200), report + 4000));
  else if (server.proc.exitCode !== 0 && server.proc.signalCode !== 'SIGTERM')
    record('server exit', `code ${server.proc.exitCode} signal ${server.proc.signalCode}`, log.slice(-3000));
  if (outOfTime) record('incomplete', 'the time budget ran out before every operation ran (HOSTILE_SECONDS)', '');
  console.log(`hostile: seed ${seed}, ${operations.length} operations, ${sent} requests`);
  if (failures.length) {
    console.error(`hostile: ${failures.length} failures\n  ${failures.slice(0, 60).join('\n  ')}`);
    process.exit(1);
  }
  console.log('hostile: ok');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
