// Crash and unclean-exit reports and signed self-update of the real shell. Run through ./run, which sets
// up the display, the bus and a copy of the program that the update case may replace.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import {
  freePort, freshUser, runCases, runShellOnce, shellBin, sleep, startDirect, startDriven, stopAll, suiteDeadline,
  suiteTmp, waitFor, waitForLine, withTimeout, x11,
} from '../shell/harness.mjs';

const tests = [];
const test = (name, fn) => tests.push({ name, fn });
const only = process.argv[2];

const arch = execFileSync('uname', ['-m'], { encoding: 'utf8' }).trim();
const feedPath = `/kestrune/latest/linux-${arch}.json`;

// ---- crash reports -----------------------------------------------------------------------------------------

function crashUser(name, extraEnv = {}) {
  const dir = path.join(suiteTmp, `crash-${name}`);
  return { dir, user: freshUser({ KESTRUNE_CRASH_DIR: dir, ...extraEnv }) };
}

// Ends a driven shell the way the session would (SIGTERM: a clean shutdown) before WebDriver tears it
// down, so the next start of the same user finds no marker left by the test itself.
async function quitCleanly(page) {
  for (const pid of page.shellPids) process.kill(pid, 'SIGTERM');
  await page.exited();
  await page.close();
}

// crash_take as the page sees it; the result is read as JSON text in the page, so member order survives.
async function takeCrashes(user, expectLine) {
  const page = await startDriven(user);
  if (expectLine) await waitForLine(page.output, expectLine);
  const take = () =>
    page.execAsync(
      `const done = arguments[0];
       window.__KESTRUNE__.invoke('crash_take').then((v) => done(JSON.stringify(v)), (e) => done('error: ' + e));`,
    );
  const first = await take();
  const second = await take();
  await quitCleanly(page);
  assert.equal(second, '[]', 'each crash_take drains the spool');
  return JSON.parse(first);
}

function spoolLine(atMs, message) {
  return ['v1', String(atMs), '0.1.33', 'linux', 'main', 'src/a.cpp:1:1', message, '#0 brindlow+0x1', '.'].join('\t') + '\n';
}

test('an uncaught exception reaches the next page as one NativePanic record, redacted', async () => {
  const { dir, user } = crashUser('panic');
  const crashed = startDirect(user, [], { KESTRUNE_TEST_CRASH: 'panic' });
  assert.deepEqual(await crashed.exited(), { code: null, signal: 'SIGABRT' });
  assert.ok(fs.existsSync(path.join(dir, 'running.marker')), 'the crash leaves its marker behind');

  const records = await takeCrashes(user, 'previous run left a marker and a panic report: the panic explains it');
  assert.equal(records.length, 1);
  const [record] = records;
  assert.deepEqual(Object.keys(record), ['name', 'message', 'stack', 'atMs']);
  assert.equal(record.name, 'NativePanic');
  // The home folder became "~" and the TAB a space.
  assert.equal(record.message, 'test crash requested at ~/work file');
  assert.match(record.stack, /^native panic 0\.1\.33 \(linux\) thread 'test-crash' at crash\/src\/test_trigger\.cpp:\d+:\d+\n#0 /);
  assert.ok(!record.stack.includes(user.home), 'no home path in the stack');
  assert.ok(Math.abs(record.atMs - Date.now()) < 60000);
});

test('a fatal signal is recorded and the process still dies by it', async () => {
  const { user } = crashUser('segv');
  const crashed = startDirect(user, [], { KESTRUNE_TEST_CRASH: 'segv' });
  assert.deepEqual(await crashed.exited(), { code: null, signal: 'SIGSEGV' });
  const records = await takeCrashes(user);
  assert.equal(records.length, 1);
  assert.equal(records[0].message, 'fatal signal SIGSEGV');
  assert.match(records[0].stack, /^native panic 0\.1\.33 \(linux\) thread 'test-crash' at <unknown>\n#0 /);
});

test('kill -9 gives exactly one UncleanExit record; a clean quit gives none', async () => {
  const { dir, user } = crashUser('kill');
  const killed = startDirect(user);
  await waitForLine(killed.output, 'starting; account=');
  await waitFor('run marker', () => fs.existsSync(path.join(dir, 'running.marker')));
  await sleep(1100);
  killed.child.kill('SIGKILL');
  await killed.exited();

  const records = await takeCrashes(user, 'previous run ended without a clean shutdown: recorded for the next report');
  assert.equal(records.length, 1);
  assert.equal(records[0].name, 'UncleanExit');
  assert.equal(records[0].message, 'the previous run of 0.1.33 ended without a clean shutdown');
  assert.match(records[0].stack, /^native unclean exit 0\.1\.33 \(linux\)\nran about \d+s; last alive about [1-9]\d*s before this start$/);

  // The host's exit (SIGTERM from the session) is a clean shutdown: the marker goes, nothing is reported.
  const quitting = startDirect(user);
  await waitFor('window shown', async () => (await x11('state', 'Brindlow')) === 'viewable');
  quitting.child.kill('SIGTERM');
  assert.deepEqual(await quitting.exited(), { code: 0, signal: null });
  assert.ok(!fs.existsSync(path.join(dir, 'running.marker')), 'clean shutdown removes the marker');
  assert.deepEqual(await takeCrashes(user), []);
});

test('seven records in the spool reach the page as the newest five', async () => {
  const { dir, user } = crashUser('seven');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'panic.spool'), [1, 2, 3, 4, 5, 6, 7].map((i) => spoolLine(1000 + i, `m${i}`)).join(''));
  const records = await takeCrashes(user);
  assert.deepEqual(records.map((r) => r.message), ['m3', 'm4', 'm5', 'm6', 'm7']);
  assert.deepEqual(records.map((r) => r.atMs), [1003, 1004, 1005, 1006, 1007]);
});

test('the spool cap holds under a crash loop', async () => {
  const { dir, user } = crashUser('loop');
  fs.mkdirSync(dir, { recursive: true });
  const spool = path.join(dir, 'panic.spool');
  let prefill = '';
  for (let i = 0; prefill.length < 64000; i++) prefill += spoolLine(i, `filler ${i} ${'x'.repeat(200)}`);
  fs.writeFileSync(spool, prefill);

  const sizes = [];
  for (let i = 0; i < 12; i++) {
    const crashed = startDirect(user, [], { KESTRUNE_TEST_CRASH: 'segv', KESTRUNE_TEST_CRASH_AFTER_MS: '0' });
    assert.equal((await crashed.exited()).signal, 'SIGSEGV');
    sizes.push(fs.statSync(spool).size);
  }
  const limit = 65535;
  assert.ok(sizes.at(-1) > limit, `the spool filled up: ${sizes}`);
  assert.ok(sizes.at(-1) < limit + 4096, `it stopped just past the cap: ${sizes}`);
  const full = sizes.findIndex((s) => s > limit);
  assert.ok(sizes.slice(full).every((s) => s === sizes[full]), `no growth once full: ${sizes}`);
  assert.equal((await takeCrashes(user)).length, 5);
});

// ---- self-update -------------------------------------------------------------------------------------------

// A loopback feed: fixed answers per path, every request kept.
async function startFeed() {
  const answers = new Map();
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ path: req.url, accept: req.headers.accept });
    const answer = answers.get(req.url) ?? { status: 404, body: 'not found' };
    res.writeHead(answer.status, { 'content-length': Buffer.byteLength(answer.body) });
    res.end(answer.body);
  });
  const port = await freePort();
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${port}`;
  return {
    origin,
    requests,
    answer: (p, status, body) => answers.set(p, { status, body }),
    offer(version, packagePath, signature) {
      answers.set(feedPath, {
        status: 200,
        body: JSON.stringify({ version, url: origin + packagePath, signature, notes: 'notes', date: '2026-12-01T00:00:00Z' }),
      });
    },
    close: () => {
      const closed = new Promise((resolve) => server.close(resolve));
      server.closeAllConnections();
      return withTimeout(closed, 5000, 'the feed to close');
    },
  };
}

// A key pair made for the run and signatures made by Debian's minisign, the real signer.
function makeSigner() {
  const dir = path.join(suiteTmp, 'signer');
  fs.mkdirSync(dir, { recursive: true });
  execFileSync('minisign', ['-G', '-f', '-W', '-p', path.join(dir, 'key.pub'), '-s', path.join(dir, 'key.sec')], { stdio: 'ignore' });
  return {
    publicKey: Buffer.from(fs.readFileSync(path.join(dir, 'key.pub'))).toString('base64'),
    // The trusted comment names the version the package is released as; the shell refuses any other.
    sign(bytes, version = '0.1.34') {
      const file = path.join(dir, 'package');
      fs.writeFileSync(file, bytes);
      execFileSync('minisign', ['-S', '-s', path.join(dir, 'key.sec'), '-t', `version:${version}`, '-m', file,
        '-x', `${file}.minisig`], { stdio: 'ignore' });
      return fs.readFileSync(`${file}.minisig`, 'utf8');
    },
  };
}

function updateUser(feedOrigin, signer, extraEnv = {}) {
  return freshUser({
    KESTRUNE_CRASH_DIR: path.join(suiteTmp, `update-crash-${Date.now()}`),
    KESTRUNE_TEST_UPDATE_ORIGIN: feedOrigin,
    KESTRUNE_TEST_UPDATE_PUBKEY: signer.publicKey,
    ...extraEnv,
  });
}

const updateEvents = async (page) => (await page.events()).filter((e) => e.name.startsWith('shell://update'));

test('update_check offers newer releases only, classifies a 404 and stays quiet without an answer', async () => {
  const feed = await startFeed();
  const signer = makeSigner();
  try {
    const page = await startDriven(updateUser(feed.origin, signer));
    feed.offer('0.1.34', '/package', 'unused');
    assert.deepEqual(await page.call('update_check'), { ok: true, value: '0.1.34' });
    await waitFor('update event', async () => (await updateEvents(page)).length === 1);
    assert.deepEqual(await updateEvents(page), [{ name: 'shell://update', payload: { version: '0.1.34' } }]);
    assert.equal(feed.requests.at(-1).accept, 'application/json');

    feed.offer('0.1.33', '/package', 'unused');
    assert.deepEqual(await page.call('update_check'), { ok: true, value: null });
    assert.equal((await updateEvents(page)).length, 1, 'the current version emits nothing');

    feed.answer(feedPath, 404, 'gone');
    assert.deepEqual(await page.call('update_check'), { ok: false, error: 'update: check failed', type: 'string' });
    await waitFor('update-error event', async () => (await updateEvents(page)).length === 2);
    assert.deepEqual((await updateEvents(page))[1], {
      name: 'shell://update-error',
      payload: { stage: 'check', kind: 'Network', detail: '404' },
    });
    await page.close();

    // Nothing listens on the feed's port: no HTTP answer, so nothing is emitted.
    const deadPort = await freePort();
    const offlineUser = updateUser(`http://127.0.0.1:${deadPort}`, signer);
    const offline = await startDriven(offlineUser);
    assert.deepEqual(await offline.call('update_check'), { ok: false, error: 'update: check failed', type: 'string' });
    // A link handed over now reaches the page after any event the failed check could have raised.
    await offline.call('shell_ready');
    assert.equal((await runShellOnce(offlineUser, ['brindlow://c/ws1/after-check'])).code, 0);
    await waitFor('handed-over link', async () =>
      (await offline.events()).some((e) => e.payload?.url === 'brindlow://c/ws1/after-check'));
    assert.deepEqual(await updateEvents(offline), []);
    await offline.close();
  } finally {
    await feed.close();
  }
});

test('a badly signed package is refused and nothing replaced; a good one replaces the program and starts', async () => {
  const feed = await startFeed();
  const signer = makeSigner();
  const original = fs.readFileSync(shellBin);
  const started = path.join(suiteTmp, 'new-version-started');
  try {
    const user = updateUser(feed.origin, signer, { BRINDLOW_TEST_UPDATED_MARK: started });
    const page = await startDriven(user);
    assert.deepEqual(await page.call('update_apply'), { ok: false, error: 'update: none pending', type: 'string' });

    const newProgram = '#!/bin/sh\necho "0.1.34 started" > "$BRINDLOW_TEST_UPDATED_MARK"\n';
    feed.answer('/package', 200, newProgram);
    feed.offer('0.1.34', '/package', signer.sign('some other program'));
    assert.deepEqual(await page.call('update_check'), { ok: true, value: '0.1.34' });
    assert.deepEqual(await page.call('update_apply'), {
      ok: false, error: 'update: signature verification failed', type: 'string',
    });
    assert.ok(fs.readFileSync(shellBin).equals(original), 'the program is unchanged');
    assert.deepEqual(fs.readdirSync(path.dirname(shellBin)), ['brindlow'], 'nothing staged is left');
    assert.equal(feed.requests.at(-1).accept, 'application/octet-stream');

    feed.offer('0.1.34', '/package', signer.sign(newProgram));
    assert.deepEqual(await page.call('update_check'), { ok: true, value: '0.1.34' });
    // The shell replaces itself, so this call never answers.
    page.call('update_apply').catch(() => {});
    await waitFor('the new version to start', () => fs.existsSync(started), 15000);
    assert.equal(fs.readFileSync(started, 'utf8'), '0.1.34 started\n');
    assert.equal(fs.readFileSync(shellBin, 'utf8'), newProgram);
    assert.ok((fs.statSync(shellBin).mode & 0o100) !== 0, 'the installed program is executable');
  } finally {
    await feed.close();
    fs.writeFileSync(shellBin, original, { mode: 0o755 });
  }
});

let failed = 0;
const clearDeadline = suiteDeadline('crash/update suite', 420_000);
try {
  fs.mkdirSync(process.env.HOME, { recursive: true });
  failed = await runCases(tests, only);
} finally {
  await stopAll();
  clearDeadline();
}
console.log(failed ? `${failed} crash/update case(s) failed` : 'all crash/update cases passed');
process.exit(failed ? 1 : 0);
