// Helpers of the shell suite: the WebDriver session that starts and drives the shell, D-Bus probes, and
// waiting on log lines. Every process started here is stopped by stopAll().
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { promisify } from 'node:util';

export const here = path.dirname(new URL(import.meta.url).pathname);
export const shellBin = process.env.BRINDLOW_SHELL_BIN;
export const suiteTmp = process.env.SHELL_SUITE_TMP;
export const fixtureRoot = path.join(here, 'fixture');
export const artifacts = path.resolve(here, '..', 'artifacts');
const execFileAsync = promisify(execFile);

const started = new Set();
// Shells started by WebKitWebDriver are its children, not ours: their pids are kept here so that a case that
// fails before closing its page still cannot leave a shell running into the next case.
const drivenPids = new Set();
export function track(child) {
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
}

// Alive means present and not a zombie: a shell whose driver ended is reaped by whoever adopted it.
export function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already ended
  }
}

// Ends every process the suite started (SIGTERM, then SIGKILL for any still there after timeoutMs) and
// returns the pids that needed SIGKILL.
export async function stopAll(timeoutMs = 5000) {
  const pids = [...[...started].filter((c) => c.exitCode === null && c.signalCode === null).map((c) => c.pid), ...drivenPids];
  for (const pid of pids) signal(pid, 'SIGTERM');
  const until = Date.now() + timeoutMs;
  while (pids.some(alive) && Date.now() < until) await sleep(50);
  const stragglers = pids.filter(alive);
  for (const pid of stragglers) signal(pid, 'SIGKILL');
  while (stragglers.some(alive) && Date.now() < until + 2000) await sleep(50);
  for (const pid of pids) if (!alive(pid)) drivenPids.delete(pid);
  return stragglers;
}

// Every await on something outside the suite (a process, a socket, a stream, the bus) is bounded.
export function withTimeout(promise, ms, what) {
  let timer;
  const expired = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms waiting for ${what}`)), ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// One deadline for a whole suite: a hang anywhere ends the run as a failure instead of holding make test.
export function suiteDeadline(suite, ms) {
  const timer = setTimeout(() => {
    console.log(`FAIL ${suite}: the run did not finish within ${ms / 1000} s`);
    void stopAll(2000).finally(() => process.exit(1));
  }, ms);
  timer.unref();
  return () => clearTimeout(timer);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// A fresh user for one shell: its own HOME, runtime folder (single instance) and downloads folder.
let userCount = 0;
export function freshUser(extraEnv = {}) {
  const home = path.join(suiteTmp, `user${++userCount}`);
  const runtime = path.join(home, 'run');
  const downloads = path.join(home, 'Downloads');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  fs.chmodSync(runtime, 0o700);
  fs.mkdirSync(path.join(home, '.config'), { recursive: true });
  fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: runtime,
    KESTRUNE_NO_OPEN: '1',
    // A feed nobody listens on: checks fail at once with a transport error, which the page is not told.
    KESTRUNE_TEST_UPDATE_ORIGIN: 'http://127.0.0.1:9',
    ...extraEnv,
  };
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete env[key];
  return { home, runtime, downloads, env };
}

// Collects a child's output; lines() answers the "[kestrune] " lines seen so far.
export function captureOutput(child) {
  const chunks = [];
  for (const stream of [child.stdout, child.stderr]) stream?.on('data', (d) => chunks.push(d.toString()));
  const text = () => chunks.join('');
  return {
    text,
    lines: () => text().split('\n').filter((l) => l.startsWith('[kestrune] ')).map((l) => l.slice(11)),
  };
}

export async function waitForLine(output, predicate, timeoutMs = 10000) {
  const test = typeof predicate === 'string' ? (l) => l.includes(predicate) : predicate;
  return waitFor(`log line ${predicate}`, () => output.lines().find(test), timeoutMs);
}

// Starts the shell through WebKitWebDriver (the shell allows automation only under its test switch) and
// answers a handle to drive its page.
export async function startDriven(user, { args = [], webRoot = fixtureRoot } = {}) {
  const port = await freePort();
  const env = { ...user.env, KESTRUNE_TEST_AUTOMATION: '1' };
  if (webRoot) env.KESTRUNE_TEST_WEB_ROOT = webRoot;
  const driver = track(spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
  const output = captureOutput(driver);
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, p, body) => {
    const res = await fetch(base + p, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`webdriver ${p}: ${json.value?.error} ${json.value?.message}`);
    return json.value;
  };
  await waitFor('webdriver', async () =>
    fetch(base + '/status', { signal: AbortSignal.timeout(2000) }).then((r) => r.ok, () => false));
  const session = await wd('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: shellBin, args } } },
  });
  const sid = session.sessionId;
  const shellPids = childrenOf(driver.pid);
  if (shellPids.length === 0) throw new Error('WebKitWebDriver started no shell');
  for (const pid of shellPids) drivenPids.add(pid);
  const page = {
    output,
    driver,
    shellPids,
    wd,
    sid,
    exec: (script, ...a) => wd('POST', `/session/${sid}/execute/sync`, { script, args: a }),
    execAsync: (script, ...a) => wd('POST', `/session/${sid}/execute/async`, { script, args: a }),
    // invoke() through the page's own bridge global; answers {ok, value} or {ok: false, error, type}.
    call: (command, callArgs) =>
      page.execAsync(
        `const [c, a, done] = arguments;
         window.__KESTRUNE__.invoke(c, a === null ? undefined : a).then(
           (value) => done({ ok: true, value: value === undefined ? '<undefined>' : value }),
           (error) => done({ ok: false, error, type: typeof error }));`,
        command,
        callArgs ?? null,
      ),
    events: () => page.exec('return window.fixture.events;'),
    // Resolves once the shell has ended by itself (a quit it was asked for), without stopping it.
    exited: (timeoutMs = 15000) => waitFor('the driven shell to end by itself', () => !shellPids.some(alive), timeoutMs),
    async close() {
      // The driver does not always end the program it started; stop it by its process id.
      await wd('DELETE', `/session/${sid}`).catch(() => {});
      driver.kill('SIGTERM');
      for (const pid of shellPids) signal(pid, 'SIGTERM');
      await waitFor('the driven shell to end', () => !shellPids.some(alive), 5000);
      for (const pid of shellPids) drivenPids.delete(pid);
    },
  };
  await waitFor('fixture listeners', () => (webRoot ? page.exec('return window.fixture && window.fixture.ready') : true));
  return page;
}

function childrenOf(parentPid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === parentPid) found.push(Number(entry));
    } catch {
      // the process went away while we looked
    }
  }
  return found;
}

// Starts the shell directly (no automation), for the lifecycle cases that need its exit code.
export function startDirect(user, args = [], extraEnv = {}) {
  const child = track(
    spawn(shellBin, args, {
      env: { ...user.env, KESTRUNE_TEST_WEB_ROOT: fixtureRoot, ...extraEnv },
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  const output = captureOutput(child);
  const ended = new Promise((resolve) => child.on('exit', (code, sig) => resolve({ code, signal: sig })));
  return { child, output, exited: (timeoutMs = 20000) => withTimeout(ended, timeoutMs, 'the shell to exit') };
}

export function runShellOnce(user, args) {
  return new Promise((resolve) => {
    const child = track(spawn(shellBin, args, { env: user.env, stdio: ['ignore', 'pipe', 'pipe'] }));
    const output = captureOutput(child);
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, output });
    });
  });
}

// ---- D-Bus ------------------------------------------------------------------------------------------------

export function gdbus(...args) {
  return execFileSync('gdbus', ['call', '--session', '--timeout', '10', ...args], {
    encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 15000,
  });
}

// The connection that exports the tray item: process ids are not usable on this bus (they belong to another
// pid namespace), and only one shell runs at a time in this suite.
export function trayBusName() {
  const names = gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method',
    'org.freedesktop.DBus.ListNames').match(/':[0-9.]+'/g) ?? [];
  for (const quoted of names) {
    try {
      trayTitle(quoted.slice(1, -1));
      return quoted.slice(1, -1);
    } catch {
      // not the shell
    }
  }
  return null;
}

// The tray as a StatusNotifierItem: its title (the tooltip text) and its menu's labels, by item name.
export const trayPath = '/org/ayatana/NotificationItem/app_brindlow_desktop';
export function trayTitle(busName) {
  return gdbus('--dest', busName, '--object-path', trayPath, '--method', 'org.freedesktop.DBus.Properties.Get',
    'org.kde.StatusNotifierItem', 'Title').match(/'(.*)'/s)[1];
}
export function trayMenu(busName) {
  const menuPath = gdbus('--dest', busName, '--object-path', trayPath, '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu').match(/objectpath '([^']+)'/)[1];
  const layout = gdbus('--dest', busName, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout',
    '0', 'int32 -1', '@as []');
  const items = [...layout.matchAll(/\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => ({ id: Number(m[1]), label: m[2] }));
  return { menuPath, items };
}
export function clickMenuItem(busName, menuPath, id) {
  try {
    gdbus('--dest', busName, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event', String(id),
      'clicked', '<0>', '0');
  } catch (error) {
    // "quit" may end the program before its menu answers the click.
    if (!String(error.stderr).includes('NoReply')) throw error;
  }
}

// Records every message matching `match` on the session bus. `ready` resolves once the bus has made the
// connection a monitor (it then drops the monitor's own name: NameLost): only calls made after that are
// sure to be seen, so a check that something never happened waits for it first.
export function monitorBus(...matches) {
  const child = track(spawn('dbus-monitor', ['--session', ...matches], { stdio: ['ignore', 'pipe', 'pipe'] }));
  const output = captureOutput(child);
  const ready = waitFor('dbus-monitor to attach', () => /member=NameLost/.test(output.text()), 10000);
  ready.catch(() => {}); // reported to whoever awaits it
  return { text: output.text, ready, stop: () => child.kill('SIGTERM') };
}

export async function x11(...args) {
  const { stdout } = await execFileAsync('python3', [path.join(here, 'x11.py'), ...args], { timeout: 10000 });
  return stdout.trim();
}

// ---- session services and the case runner shared by the shell, crash/update and desktop suites ------------

export function busOwnerPid(name) {
  const out = gdbus('--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method',
    'org.freedesktop.DBus.GetConnectionUnixProcessID', name);
  return Number(out.match(/\d+/)[0]);
}

export function busNameOwned(name) {
  try {
    return busOwnerPid(name);
  } catch {
    return null;
  }
}

// A real Secret Service for the run: gnome-keyring unlocked with a throwaway password. Kept in the foreground
// as our own child, so a case can freeze exactly this process. Its control socket lives under the run's HOME.
export async function startKeyring() {
  fs.mkdirSync(process.env.XDG_CACHE_HOME ?? `${process.env.HOME}/.cache`, { recursive: true });
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  keyring.stdin.end('suite-password');
  await waitFor('secret service', () => busNameOwned('org.freedesktop.secrets'));
  return keyring;
}

// Runs the named cases one after another (or only those whose name contains `only`), each within
// caseTimeoutMs, stopping every process a case started before the next one, and prints one line per case.
// Returns how many failed.
export async function runCases(cases, only, { caseTimeoutMs = 120_000 } = {}) {
  let failed = 0;
  for (const { name, fn } of cases) {
    if (only && !name.includes(only)) continue;
    const t0 = Date.now();
    try {
      await withTimeout(fn(), caseTimeoutMs, 'the case to finish');
      console.log(`ok   ${name} (${Date.now() - t0} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').slice(0, 14).join('\n     ')}`);
    }
    const killed = await stopAll();
    if (killed.length) console.log(`     (after it: ${killed.length} process(es) ignored SIGTERM and were killed)`);
  }
  return failed;
}
