// Browser smoke test of the built client. The server is started (and restarted) from here so the test
// can take it down while the page is open; every process it starts is stopped before it exits.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const { SERVER, DATA_DIR, PORT, WEB_ROOT, ARTIFACTS } = process.env;
const origin = `http://127.0.0.1:${PORT}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
let passes = 0;

function check(name, ok, detail = '') {
  if (ok) passes++;
  else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : ` — ${detail}`}`);
}

let server = null;
let serverLog = '';
async function startServer() {
  server = spawn(SERVER, ['--listen', `127.0.0.1:${PORT}`, '--data-dir', DATA_DIR, '--web-root', WEB_ROOT, '--demo']);
  server.stdout.on('data', (d) => (serverLog += d));
  server.stderr.on('data', (d) => (serverLog += d));
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${origin}/api/auth/config`)).ok) return;
    } catch {
      /* not up yet */
    }
    await sleep(100);
  }
  throw new Error('server did not start');
}
async function stopServer() {
  if (!server) return;
  const exited = new Promise((resolve) => server.once('exit', resolve));
  server.kill('SIGTERM');
  await Promise.race([exited, sleep(5000)]);
  if (server.exitCode === null && server.signalCode === null) server.kill('SIGKILL');
  server = null;
}

async function waitFor(predicate, ms, what) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await predicate()) return true;
    await sleep(100);
  }
  console.log(`     (gave up waiting for ${what})`);
  return false;
}

// Endpoints whose 404 the client expects and handles. Each one is named so
// that any other 404, and every 5xx, fails the run.
const KNOWN_MISSING = [
  /^\/api\/blocks$/, // the block list: a workspace without moderation answers 404 by design
];
const knownMissing = (path) => KNOWN_MISSING.some((pattern) => pattern.test(path));

// The server is taken down on purpose once; refused connections are expected only inside that window.
const restart = { from: Infinity, to: Infinity };
const refused = (text) => /ERR_CONNECTION_REFUSED/.test(text);

/** A console error the run expects: a refused connection during the restart, or a known-missing endpoint. */
function excused({ text, url, at }) {
  if (refused(text)) return at >= restart.from && at <= restart.to;
  return /status of 404/.test(text) && url !== '' && knownMissing(new URL(url).pathname);
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

try {
  await startServer();
  const password = /ada@demo\.brindlow\.test\s+(\S+)/.exec(serverLog)?.[1];

  const page = await browser.newPage();
  const consoleErrors = [];
  const serverErrors = [];
  const missing = [];
  page.on('console', (msg) => {
    if (msg.type() !== 'error') return;
    const url = msg.location().url ?? '';
    // Signed out, the identity probe answers 401 by design; the browser logs that resource load.
    if (/status of 401/.test(msg.text()) && /\/api\/me$/.test(url)) return;
    consoleErrors.push({ text: msg.text(), url, at: Date.now() });
  });
  page.on('response', (res) => {
    const path = new URL(res.url()).pathname;
    if (res.status() >= 500) serverErrors.push(`${res.status()} ${res.request().method()} ${path}`);
    else if (res.status() === 404 && !knownMissing(path)) missing.push(`${res.request().method()} ${path}`);
  });
  page.on('pageerror', (err) => consoleErrors.push(`page error: ${err.message}`));
  const sockets = [];
  page.on('websocket', (ws) => {
    const entry = { url: ws.url(), frames: 0, binary: 0, closed: false };
    sockets.push(entry);
    ws.on('framereceived', (frame) => {
      entry.frames++;
      if (typeof frame.payload !== 'string') entry.binary++;
    });
    ws.on('close', () => (entry.closed = true));
  });

  // --- Signed out: the client boots and sends the visitor to sign-in -------------------------------
  await page.goto(`${origin}/`);
  await waitFor(() => /\/(login|signup)$/.test(new URL(page.url()).pathname), 10_000, 'the sign-in redirect');
  check('a signed-out visitor is sent to sign-in', /\/(login|signup)$/.test(new URL(page.url()).pathname), page.url());
  const shape = await page.evaluate(() => ({
    title: document.title,
    lang: document.documentElement.lang,
    bodyClass: document.body.className,
    rendered: (document.getElementById('root')?.childElementCount ?? 0) > 0,
    styleSheets: document.querySelectorAll('link[rel=stylesheet]').length,
    preloads: [...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.getAttribute('href')),
    shell: '__KESTRUNE__' in window,
  }));
  check('the page is the client’s', shape.title === 'Brindlow' && shape.bodyClass === 'bw-body' && shape.rendered, JSON.stringify(shape));
  check('two style sheets and the library chunks preloaded', shape.styleSheets === 2 && shape.preloads.some((h) => /vendor-react-/.test(h)), JSON.stringify(shape));
  check('no bridge in a browser tab', shape.shell === false);
  const fontsReady = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].some((f) => f.family.includes('Inter'));
  });
  check('the self-hosted fonts are declared', fontsReady);

  for (const [path, test] of [
    ['/site.webmanifest', (t) => JSON.parse(t).name === 'Brindlow'],
    ['/robots.txt', (t) => /Disallow: \/api\//.test(t) && /Disallow: \/files\//.test(t)],
    ['/.well-known/assetlinks.json', (t) => Array.isArray(JSON.parse(t))],
    ['/favicon.svg', (t) => t.includes('<svg')],
  ]) {
    const res = await fetch(origin + path);
    check(`serves ${path}`, res.ok && test(await res.text()));
  }

  check('boots without console errors', consoleErrors.length === 0, consoleErrors.map((e) => e.text).join(' | '));
  consoleErrors.length = 0;

  // --- Signed in with the session cookie: one live event stream ------------------------------------
  const login = await page.evaluate(
    async (pw) =>
      (
        await fetch('/api/auth/login', {
          method: 'POST',
          headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ email: 'ada@demo.brindlow.test', password: pw, session: 'cookie' }),
        })
      ).status,
    password,
  );
  check('signs in with a session cookie', login === 200, `status ${login}`);
  await page.goto(`${origin}/`);
  await waitFor(() => sockets.some((s) => s.binary > 0), 15_000, 'binary frames on the event stream');
  check('opens the event stream and receives binary frames', sockets.length === 1 && sockets[0].binary > 0, JSON.stringify(sockets));
  check('cookie mode sends no ticket', sockets[0] && !/ticket=/.test(sockets[0].url), sockets[0]?.url);
  check('the client left the sign-in page', !/\/(login|signup)$/.test(new URL(page.url()).pathname), page.url());

  // --- The server restarts: the stream comes back with its cursor -----------------------------------
  restart.from = Date.now();
  await stopServer();
  await waitFor(() => sockets[0].closed, 5000, 'the first stream to close');
  await sleep(1500);
  await startServer();
  await waitFor(() => sockets.length > 1 && sockets.at(-1).frames > 0, 40_000, 'a new stream after the restart');
  // A reload or request that was refused just before the server answered again may be logged a moment later.
  restart.to = Date.now() + 1000;
  const resumed = sockets.at(-1);
  check('reconnects after the server restarts', sockets.length > 1 && resumed.frames > 0, JSON.stringify(sockets));
  check('resumes from its cursor', /[?&]cursor=\d+-\d+/.test(resumed?.url ?? ''), resumed?.url);
  check('keeps exactly one live stream', sockets.filter((s) => !s.closed).length === 1, JSON.stringify(sockets));

  await sleep(1000);
  const unexpected = consoleErrors.filter((entry) => !excused(entry));
  check('no console errors while signed in but the planned restart’s', unexpected.length === 0, unexpected.map((e) => `${e.text} ${e.url}`).join(' | '));
  check('the server answers no request with a server error', serverErrors.length === 0, serverErrors.join(' | '));
  check('the client asks for no endpoint the server lacks', missing.length === 0, [...new Set(missing)].join(' | '));
  const noted = consoleErrors.filter(excused).length;
  if (noted) console.log(`     note: ${noted} refused connections during the restart or known-missing endpoints`);
  if (failures) await page.screenshot({ path: join(ARTIFACTS, 'browser-smoke.png') });
} catch (err) {
  failures++;
  console.log(`FAIL ${err.stack ?? err}`);
} finally {
  await browser.close();
  await stopServer();
}
if (failures) console.log(serverLog.split('\n').slice(-30).join('\n'));
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
