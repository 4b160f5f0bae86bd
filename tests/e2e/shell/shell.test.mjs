// The desktop shell end to end: the real program under Xvfb on a private session bus with a real keyring
// and notification daemon. Run through ./run, which sets up the display and the bus.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  artifacts, busNameOwned, clickMenuItem, freePort, freshUser, gdbus, monitorBus, runCases, runShellOnce, shellBin,
  sleep, startDirect, startDriven, startKeyring, stopAll, suiteDeadline, track, trayBusName, trayMenu, trayTitle,
  waitFor, waitForLine, x11,
} from './harness.mjs';

const tests = [];
const test = (name, fn) => tests.push({ name, fn });
const only = process.argv[2];

const CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; " +
  "font-src 'self' data: https://fonts.gstatic.com; " +
  "img-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; " +
  "media-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; " +
  "connect-src 'self' ipc: https: wss: http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*; " +
  "object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'; frame-src 'none'";

// ---- the session's services ---------------------------------------------------------------------------------

// Started once for the whole run; each case's own processes are stopped after it by stopAll().
const services = [];
let keyringPid = null;

async function startServices() {
  fs.mkdirSync(process.env.HOME, { recursive: true });
  const keyring = await startKeyring();
  services.push(keyring);
  keyringPid = keyring.pid;
  services.push(spawn('/usr/lib/notification-daemon/notification-daemon', [], { stdio: 'ignore' }));
  await waitFor('notification daemon', () => busNameOwned('org.freedesktop.Notifications'));
}

function stopServices() {
  for (const child of services) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    child.kill('SIGCONT');
    child.kill('SIGTERM');
  }
}

// ---- cases --------------------------------------------------------------------------------------------------

const conversation = (n) => `brindlow://c/ws1/conv${n}`;

test('deep links are held until shell_ready, then delivered in order before its result', async () => {
  const user = freshUser();
  const startLinks = [];
  for (let n = 1; n <= 10; n++) startLinks.push(conversation(n));
  startLinks.push(conversation(10), 'brindlow://nope/x');
  const page = await startDriven(user, { args: startLinks });
  try {
    const lines = page.output.lines;
    await waitForLine(page.output, 'ignored a malformed deep link (BadHost, 17 bytes)');
    assert.ok(lines().includes(`deeplink held until the page is ready ${conversation(1)}`));
    assert.ok(lines().includes(`deeplink ignored (duplicate) ${conversation(10)}`));
    assert.deepEqual(await page.events(), []);

    const ready = await page.execAsync(`const done = arguments[0];
      window.__KESTRUNE__.invoke('shell_ready').then((v) =>
        done({ v, seen: window.fixture.events.map((e) => e.name + ' ' + e.payload.url) }));`);
    const expected = [];
    for (let n = 3; n <= 10; n++) expected.push(`shell://link ${conversation(n)}`);
    assert.deepEqual(ready, { v: { pendingLinks: 8 }, seen: expected });
    assert.ok(lines().some((l) => /^ready ms=\d+ held_links=8$/.test(l)), 'ready line');
    assert.deepEqual((await page.call('shell_ready')).value, { pendingLinks: 0 });

    // An unlistened handler hears nothing more.
    await page.execAsync(`const done = arguments[0]; window.removedCalls = 0;
      window.__KESTRUNE__.listen('shell://link', () => { window.removedCalls++; }).then((unlisten) => { unlisten(); done(); });`);

    // A second start hands its links to this instance and ends; the page gets the canonical form, once: the
    // same link again within two seconds (here in another spelling, in the same start so that a slow start
    // on a loaded machine cannot stretch the gap) is a duplicate.
    const second = await runShellOnce(user, ['BRINDLOW://invite/ABCDEFGHIJKLMNOP/', 'brindlow://invite/ABCDEFGHIJKLMNOP']);
    assert.equal(second.code, 0);
    assert.ok(!second.output.lines().some((l) => l.startsWith('starting')), 'the second start built nothing');
    await waitFor('invite link event', async () =>
      (await page.events()).some((e) => e.payload.url === 'brindlow://invite/ABCDEFGHIJKLMNOP'));
    await waitForLine(page.output, 'deeplink delivered brindlow://invite/<redacted>');
    assert.ok(!page.output.text().includes('ABCDEFGHIJKLMNOP'), 'invite token never logged');
    assert.equal(await page.exec('return window.removedCalls;'), 0);
    await waitForLine(page.output, 'deeplink ignored (duplicate) brindlow://invite/<redacted>');
    assert.equal((await page.events()).filter((e) => e.payload.url.includes('invite')).length, 1);
  } finally {
    await page.close();
  }
});

test('bridge commands answer their results and exact error strings', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  const call = async (command, args) => {
    const r = await page.execAsync(
      `const [c, a, done] = arguments;
       window.__KESTRUNE__.invoke(c, a === null ? undefined : a).then(
         (value) => done({ ok: true, value, keys: value && typeof value === 'object' ? Object.keys(value) : null }),
         (error) => done({ ok: false, error, type: typeof error }));`,
      command, args ?? null);
    if (!r.ok) assert.equal(r.type, 'string', `${command} rejects with a plain string`);
    return r;
  };
  const ok = (value) => (r) => assert.deepEqual(r, { ok: true, value, keys: r.keys });
  const fails = (error) => (r) => assert.deepEqual([r.ok, r.error], [false, error]);
  const badArgs = (r) => assert.ok(!r.ok && r.error.startsWith('invalid args for command '), JSON.stringify(r));
  try {
    // The page world sees only the global, which it cannot replace; the native handler is out of its reach.
    assert.deepEqual(await page.exec(`window.__KESTRUNE__ = null;
      return [typeof window.__KESTRUNE__.invoke, typeof (window.webkit && window.webkit.messageHandlers
        && window.webkit.messageHandlers.kestrune)];`), ['function', 'undefined']);
    const config = await call('shell_config');
    assert.deepEqual(config.keys,
      ['serverOrigin', 'apiBase', 'wsBase', 'version', 'platform', 'updatesEnabled', 'systemLocales']);
    assert.equal(config.value.serverOrigin, 'http://localhost:8787');
    assert.equal(config.value.platform, 'linux');

    const cases = [
      ['language_set', { language: 'xx' }, fails('language: unknown')],
      ['language_set', { language: 'KO' }, fails('language: unknown')],
      ['language_set', { language: 'zh-TW' }, ok(null)],
      ['language_set', {}, badArgs],
      ['badge_set', { count: 7 }, ok(null)],
      ['badge_set', { count: -1 }, badArgs],
      ['badge_set', { count: '3' }, badArgs],
      ['badge_set', { count: 4294967296 }, badArgs],
      ['notify_show', { title: 'x', body: '' }, ok(false)],
      ['notify_show', { title: 5, body: 'x' }, badArgs],
      ['notify_show', { title: 'x', body: 'y', link: 7 }, badArgs],
      ['open_external', { url: 'http://example.test/' }, fails('not_allowed')],
      ['open_external', { url: 'mailto:' }, fails('not_allowed')],
      ['open_external', { url: 'mailto:?subject=x' }, fails('not_allowed')],
      ['open_external', { url: 'https://example.test/a\tb' }, fails('not_allowed')],
      ['open_external', { url: 'mailto:x' }, ok(null)],
      ['open_external', { url: 'https://example.test/docs' }, ok(null)],
      ['open_external', { url: 'https://localhost:8787/files/k/a.pdf?ft=FILE-TOKEN&download=1' }, ok(null)],
      ['open_external', {}, badArgs],
      ['update_check', undefined, fails('update: check failed')],
      ['update_apply', undefined, fails('update: none pending')],
      ['crash_take', undefined, ok([])],
      ['crash_take', undefined, ok([])],
      ['secret_set', { value: '' }, fails('secret: empty')],
      ['secret_set', { value: 'x'.repeat(4097) }, fails('secret: too long')],
      ['secret_set', { value: 'tok\u0000en' }, fails('secret: contains NUL')],
      ['secret_set', { value: 'x'.repeat(4096) }, ok(null)],
      ['secret_get', undefined, ok('x'.repeat(4096))],
      ['secret_set', { value: 'token-1' }, ok(null)],
      ['secret_get', undefined, ok('token-1')],
      ['secret_delete', undefined, ok(null)],
      ['secret_get', undefined, ok(null)],
      ['secret_set', {}, badArgs],
      ['no_such_command', undefined, (r) => assert.ok(!r.ok)],
    ];
    for (const [command, args, check] of cases) {
      const r = await call(command, args);
      try {
        check(r);
      } catch (e) {
        e.message = `${command} ${JSON.stringify(args)?.slice(0, 60)}: ${e.message}`;
        throw e;
      }
    }
    const lines = page.output.lines();
    assert.ok(lines.includes('external link refused'));
    assert.ok(lines.includes('external link allowed (KESTRUNE_NO_OPEN: not opened)'));
    // A link back to the server leaves without the page's file token, whatever the page asked for.
    assert.ok(lines.includes('external link handed over: https://localhost:8787/files/k/a.pdf?download=*'));
    assert.ok(!lines.some((l) => l.includes('FILE-TOKEN') || l.includes('ft=')));
    // The vault worked all along: no outage notice.
    assert.deepEqual(await page.events(), []);
    assert.ok(!lines.some((l) => l.startsWith('keychain unavailable')));
  } finally {
    await page.close();
  }
});

test('tray texts, launcher badge and notifications follow badge_set, language_set and notify_show', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  const badges = monitorBus("interface='com.canonical.Unity.LauncherEntry'");
  const notifies = monitorBus("interface='org.freedesktop.Notifications',member='Notify'");
  try {
    await Promise.all([badges.ready, notifies.ready]);
    const bus = await waitFor('tray on the bus', () => trayBusName());
    assert.equal(trayTitle(bus), 'Brindlow');
    assert.deepEqual(trayMenu(bus).items.map((i) => i.label), ['Open Brindlow', 'Quit']);

    const steps = [
      [['badge_set', { count: 7 }], 'Brindlow — 7 unread'],
      [['language_set', { language: 'ko' }], 'Brindlow — 안 읽음 7'],
      [['badge_set', { count: 3 }], 'Brindlow — 안 읽음 3'],
      [['badge_set', { count: 0 }], 'Brindlow'],
      [['language_set', { language: 'pl' }], 'Brindlow'],
      [['badge_set', { count: 250 }], 'Brindlow — nieprzeczytane: 99+'],
    ];
    for (const [[command, args], title] of steps) {
      assert.equal((await page.call(command, args)).ok, true);
      assert.equal(trayTitle(bus), title, `${command} ${JSON.stringify(args)}`);
    }
    assert.deepEqual(trayMenu(bus).items.map((i) => i.label), ['Otwórz Brindlow', 'Zakończ']);
    await waitFor('badge signal', () => /int64 250\s+\)\s+dict entry\(\s+string "count-visible"\s+variant\s+boolean true/.test(badges.text()));

    // A real notification through the daemon, with its title cleaned.
    const shown = await page.call('notify_show', {
      title: '  \u202eHi\u200b  there ', body: 'hello', link: conversation(1), tag: 'conv1',
    });
    assert.deepEqual(shown, { ok: true, value: true });
    await waitForLine(page.output, `notification requested title_chars=8 body_chars=5 link=${conversation(1)} shown=true`);
    await waitFor('Notify call', () => notifies.text().includes('string "Hi there"'));
    // An invite is never kept as a notification's link.
    await page.call('notify_show', { title: '', body: 'b', link: 'brindlow://invite/ABCDEFGHIJKLMNOP' });
    await waitForLine(page.output, 'notification requested title_chars=8 body_chars=1 link=none shown=true');
    await waitFor('fallback title', () => notifies.text().includes('string "Brindlow"'));

    // A focus gain is not a click: bringing the window forward right after a notification opens nothing.
    // (The click itself is the service's ActionInvoked signal, covered with a service on a private bus.)
    await page.call('shell_ready');
    await page.call('notify_show', { title: 't', body: 'b', link: conversation(2) });
    await x11('unfocus');
    assert.equal((await runShellOnce(user, [conversation(4)])).code, 0);
    await waitFor('handed-over link', async () => (await page.events()).some((e) => e.payload.url === conversation(4)));
    assert.ok(!(await page.events()).some((e) => e.payload.url === conversation(2)), 'focus opened the notification');
  } finally {
    badges.stop();
    notifies.stop();
    await page.close();
  }
});

test('notification switches: pretend shows nothing but reports shown; off shows and logs nothing', async () => {
  const cases = [
    { env: { KESTRUNE_NOTIFY_PRETEND: '1' }, shown: true, logged: true },
    { env: { KESTRUNE_NO_NOTIFY: '1', KESTRUNE_NOTIFY_PRETEND: '1' }, shown: false, logged: false },
  ];
  for (const [i, c] of cases.entries()) {
    const page = await startDriven(freshUser(c.env));
    // The badge goes out on the same bus connection as Notify would, so once the monitor has seen the badge
    // sent after notify_show, a Notify from that call would already have been seen too.
    const bus = monitorBus("interface='org.freedesktop.Notifications',member='Notify'",
      "interface='com.canonical.Unity.LauncherEntry'");
    try {
      await bus.ready;
      const r = await page.call('notify_show', { title: 'T', body: 'pretend body', link: conversation(3) });
      assert.deepEqual(r, { ok: true, value: c.shown }, JSON.stringify(c.env));
      const marker = 40 + i;
      await page.call('badge_set', { count: marker });
      await waitFor('the badge sent after notify_show', () => bus.text().includes(`int64 ${marker}`));
      const logged = page.output.lines().filter((l) => l.startsWith('notification requested'));
      assert.deepEqual(logged, c.logged
        ? [`notification requested title_chars=1 body_chars=12 link=${conversation(3)} shown=true`] : []);
      assert.ok(!bus.text().includes('pretend body'), 'no notification reached the daemon');
    } finally {
      bus.stop();
      await page.close();
    }
  }
});

test('internal origin: policy header, content types, client routes and misses', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  try {
    const probe = await page.execAsync(`const done = arguments[0];
      const get = (p) => fetch(p).then(async (r) => ({ status: r.status, type: r.headers.get('content-type'),
        csp: r.headers.get('content-security-policy'), body: (await r.text()).slice(0, 200) }));
      Promise.all(['/', '/index.html', '/fixture.js', '/c/ws1/conv1', '/missing.js', '/Index.html'].map(get)).then(done);`);
    const [root, index, script, route, missing, wrongCase] = probe;
    assert.equal(index.status, 200);
    assert.equal(index.type, 'text/html; charset=utf-8');
    assert.equal(index.csp, CSP);
    assert.equal(root.body, index.body);
    assert.equal(script.type, 'text/javascript; charset=utf-8');
    assert.equal(script.csp, null);
    assert.deepEqual([route.status, route.body], [200, index.body]);
    assert.equal(missing.status, 404);
    assert.equal(wrongCase.status, 404);

    // The policy is enforced: inline script and frames are refused and reported.
    const enforced = await page.execAsync(`const done = arguments[0];
      const s = document.createElement('script'); s.textContent = 'window.injectedRan = true;'; document.body.append(s);
      const f = document.createElement('iframe'); f.src = '/index.html'; document.body.append(f);
      setTimeout(() => done({ inline: window.inlineScriptRan === true, injected: window.injectedRan === true,
        violations: window.fixture.violations }), 500);`);
    assert.equal(enforced.inline, false);
    assert.equal(enforced.injected, false);
    assert.ok(enforced.violations.some((v) => v.startsWith('script-src')), JSON.stringify(enforced.violations));
    assert.ok(enforced.violations.some((v) => v.startsWith('frame-src')), JSON.stringify(enforced.violations));

    // Opening a client route as a page, and reloading there, loads the page: a route is never taken for a
    // download by its extension-less path.
    const at = (expr) => page.exec(`return ${expr};`).catch(() => null);
    await page.exec(`setTimeout(() => location.assign('/c/ws1/conv1'), 0);`);
    await waitFor('the route opened as the page', async () => (await at('location.pathname')) === '/c/ws1/conv1' &&
      (await at('window.fixture.ready')) === true);
    await page.exec('window.before = true; setTimeout(() => location.reload(), 0);');
    await waitFor('the page reloaded at the route', async () => (await at('window.fixture.ready && !window.before')) === true);
    assert.equal(await at('location.pathname'), '/c/ws1/conv1');
  } finally {
    await page.close();
  }
});

test('a dropped file reaches the page that takes it, and a file left to the webview never replaces the page', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  try {
    // A drop target like the composer's: it takes the files and keeps the default (opening them) from running.
    const taken = await page.exec(`const target = document.createElement('textarea');
      document.body.append(target);
      let names = null;
      target.addEventListener('dragover', (e) => e.preventDefault());
      target.addEventListener('drop', (e) => { e.preventDefault(); names = [...e.dataTransfer.files].map((f) => f.name); });
      const dt = new DataTransfer();
      dt.items.add(new File(['shot'], 'screenshot.png', { type: 'image/png' }));
      dt.items.add(new File(['notes'], 'notes.txt', { type: 'text/plain' }));
      for (const type of ['dragenter', 'dragover', 'drop'])
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      return names;`);
    assert.deepEqual(taken, ['screenshot.png', 'notes.txt']);
    // A file dropped where nothing takes it is opened by the webview as a file: URL. The app's page may not
    // load local files and the navigation policy refuses anything but the app, so the page stays, its state
    // intact; a blocked navigation made after it shows the attempt had its turn.
    const file = path.join(user.downloads, '..', 'dropped.txt');
    fs.writeFileSync(file, 'dropped');
    await page.exec('window.stillHere = true; location.href = arguments[0];', `file://${file}`);
    await page.exec(`setTimeout(() => { location.href = 'https://example.test/after-drop'; }, 300);`);
    await waitForLine(page.output, 'navigation blocked');
    assert.equal(await page.exec('return location.href;'), 'kestrune://localhost/index.html');
    assert.equal(await page.exec('return window.stillHere === true && window.fixture.ready;'), true);
  } finally {
    await page.close();
  }
});

test('navigation, new windows and downloads follow the webview policies', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  try {
    await page.exec(`location.href = 'https://example.test/x';`);
    await waitForLine(page.output, 'navigation blocked');
    await waitForLine(page.output, 'external link allowed (KESTRUNE_NO_OPEN: not opened)');
    assert.equal(await page.exec('return location.href;'), 'kestrune://localhost/index.html');

    // A link to a new window, clicked for real: refused, handed to the external-link path.
    await page.exec(`const a = document.createElement('a'); a.id = 'ext'; a.textContent = 'ext';
      a.href = 'https://example.test/y'; a.target = '_blank'; document.body.prepend(a);`);
    const element = await page.wd('POST', `/session/${page.sid}/element`, { using: 'css selector', value: '#ext' });
    await page.wd('POST', `/session/${page.sid}/element/${Object.values(element)[0]}/click`, {});
    await waitForLine(page.output, 'new window blocked');

    const download = (name, href) => page.exec(`const [name, href] = arguments;
      const a = document.createElement('a');
      a.href = href ?? URL.createObjectURL(new Blob(['content of ' + name], { type: 'application/octet-stream' }));
      a.download = name; document.body.append(a); a.click(); a.remove();`, name, href ?? null);
    const saved = (name) => fs.existsSync(path.join(user.downloads, name));
    await download('CON.txt');
    await waitFor('_CON.txt', () => saved('_CON.txt'));
    await download('a.txt');
    await waitFor('a.txt', () => saved('a.txt'));
    await download('a.txt');
    await waitFor('a (1).txt', () => saved('a (1).txt'));
    assert.equal(fs.readFileSync(path.join(user.downloads, 'a (1).txt'), 'utf8'), 'content of a.txt');
    // Anything but the page's own blobs never becomes a download: a data: link is a blocked navigation.
    const blocked = () => page.output.lines().filter((l) => l === 'navigation blocked').length;
    const before = blocked();
    await download('x.txt', 'data:text/plain,hello');
    await waitFor('data: link blocked', () => blocked() === before + 1);
    // A real download started after it has landed, so a download of the data: link would have too.
    await download('after.txt');
    await waitFor('after.txt', () => saved('after.txt'));
    assert.deepEqual(fs.readdirSync(user.downloads).sort(), ['_CON.txt', 'a (1).txt', 'a.txt', 'after.txt']);
  } finally {
    await page.close();
  }
});

test('one instance: a second start hands over its link; close hides; quit exits 0', async () => {
  const user = freshUser();
  const first = startDirect(user);
  await waitForLine(first.output, 'starting; account=session@http://localhost:8787');
  await waitFor('window shown', async () => (await x11('state', 'Brindlow')) === 'viewable');

  // The scheme is registered for this user: a desktop entry that handles it, made the default handler.
  const entry = fs.readFileSync(path.join(user.home, '.local', 'share', 'applications', 'brindlow.desktop'), 'utf8');
  assert.match(entry, /^MimeType=x-scheme-handler\/brindlow;$/m);
  assert.match(entry, /^Exec=".*brindlow" %u$/m);
  assert.match(fs.readFileSync(path.join(user.home, '.config', 'mimeapps.list'), 'utf8'),
    /^x-scheme-handler\/brindlow=brindlow\.desktop;?$/m);

  const second = await runShellOnce(user, ['brindlow://c/ws1/conv9']);
  assert.equal(second.code, 0);
  await waitForLine(first.output, 'deeplink held until the page is ready brindlow://c/ws1/conv9');

  await x11('close', 'Brindlow');
  await waitFor('window hidden', async () => (await x11('state', 'Brindlow')) === 'hidden');
  const bus = trayBusName();
  assert.equal(trayTitle(bus), 'Brindlow', 'the tray stays');
  const marker = path.join(user.home, '.local', 'share', 'app.brindlow.desktop', 'crash', 'running.marker');
  assert.ok(fs.existsSync(marker), 'the run marker stays while the window is hidden');

  // A second start that hands over and ends proves the first one still runs; it shows the window again.
  const again = await runShellOnce(user, []);
  assert.equal(again.code, 0);
  assert.ok(!again.output.lines().some((l) => l.startsWith('starting')), 'the second start handed over');
  await waitFor('window shown again', async () => (await x11('state', 'Brindlow')) === 'viewable');
  assert.equal(first.child.exitCode, null, 'closing the window does not end the process');

  const menu = trayMenu(bus);
  clickMenuItem(bus, menu.menuPath, menu.items.find((i) => i.label === 'Quit').id);
  assert.deepEqual(await first.exited(), { code: 0, signal: null });
  assert.ok(!fs.existsSync(marker), 'quit is a clean shutdown');
});

test('simultaneous starts: exactly one instance runs and it takes every link', async () => {
  const user = freshUser();
  const links = [1, 2, 3, 4, 5, 6].map((n) => conversation(100 + n));
  const starts = links.map((link) => startDirect(user, [link]));
  const primary = await waitFor('one running instance', () => {
    const running = starts.filter((s) => s.child.exitCode === null && s.output.lines().some((l) => l.startsWith('starting')));
    const ended = starts.filter((s) => s.child.exitCode !== null);
    return running.length === 1 && ended.length === starts.length - 1 ? running[0] : null;
  }, 15000);
  for (const s of starts) if (s !== primary) assert.equal(s.child.exitCode, 0);
  for (const link of links) await waitForLine(primary.output, `deeplink held until the page is ready ${link}`);
});

test('a vault that never answers: memory fallback after the deadline and one secret-down', async () => {
  const user = freshUser();
  const page = await startDriven(user);
  process.kill(keyringPid, 'SIGSTOP');
  try {
    const set = await page.execAsync(`const done = arguments[0]; const t0 = Date.now();
      window.__KESTRUNE__.invoke('secret_set', { value: 'k' }).then(
        (v) => done({ v, ms: Date.now() - t0, eventsAtResult: window.fixture.events.length }),
        (e) => done({ e }));`);
    assert.equal(set.v, null, JSON.stringify(set));
    // The vault's own deadline is 10 s; the bound above it only has to tell it from a call left to hang.
    assert.ok(set.ms >= 9500 && set.ms < 20000, `answered after ${set.ms} ms`);
    assert.equal(set.eventsAtResult, 0, 'the notice follows the result');
    await waitFor('secret-down', async () => (await page.events()).length === 1);
    assert.deepEqual(await page.events(), [{ name: 'shell://secret-down', payload: null }]);

    const get = await page.execAsync(`const done = arguments[0]; const t0 = Date.now();
      window.__KESTRUNE__.invoke('secret_get').then((v) => done({ v, ms: Date.now() - t0 }));`);
    assert.equal(get.v, 'k');
    assert.ok(get.ms < 1000, `memory answered in ${get.ms} ms`);
    assert.deepEqual((await page.call('secret_delete')).value, null);
    assert.deepEqual((await page.call('secret_get')).value, null);
    // A link handed over now reaches the page after any notice those calls could have raised.
    await page.call('shell_ready');
    assert.equal((await runShellOnce(user, [conversation(7)])).code, 0);
    await waitFor('handed-over link', async () => (await page.events()).some((e) => e.payload?.url === conversation(7)));
    assert.equal((await page.events()).filter((e) => e.name === 'shell://secret-down').length, 1, 'at most one notice per run');
    assert.equal(page.output.lines().filter((l) => l === 'keychain unavailable: session kept in memory for this run').length, 1);
  } finally {
    process.kill(keyringPid, 'SIGCONT');
    await page.close();
  }
});

// The stand-in server with its demo workspace, when it is built, so the client has something to show.
async function startDemoServer(user) {
  const bin = path.resolve(path.dirname(shellBin), 'brindlow-server');
  if (!fs.existsSync(bin)) return null;
  const port = await freePort();
  const dataDir = path.join(user.home, 'server-data');
  fs.mkdirSync(dataDir, { recursive: true });
  track(spawn(bin, ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, '--demo'], { stdio: 'ignore' }));
  const origin = `http://127.0.0.1:${port}`;
  await waitFor('demo server', () => fetch(origin + '/').then(() => true, () => false), 20000);
  return origin;
}

test('the window shows the embedded web client, which takes a handed-over link', async () => {
  const user = freshUser();
  const server = await startDemoServer(user);
  const shell = startDirect(user, [], { KESTRUNE_TEST_WEB_ROOT: undefined, KESTRUNE_SERVER: server ?? undefined });
  try {
    await waitForLine(shell.output, 'starting;');
    await waitFor('window shown', async () => (await x11('state', 'Brindlow')) === 'viewable');
    // The real client boots itself and reports ready; give it time to render.
    await waitForLine(shell.output, (l) => l.startsWith('ready ms='), 20000);
    await sleep(2500);
    fs.mkdirSync(artifacts, { recursive: true });
    const file = path.join(artifacts, 'shell-window.png');
    execFileSync('import', ['-window', 'root', file]);
    assert.ok(fs.statSync(file).size > 10000, 'screenshot written');
    // The real client listens too: a link handed over by a second start is delivered to its page at once.
    assert.equal((await runShellOnce(user, ['brindlow://c/ws1/conv1'])).code, 0);
    await waitForLine(shell.output, 'deeplink delivered brindlow://c/ws1/conv1');
  } finally {
    shell.child.kill('SIGTERM');
    await shell.exited();
  }
});

// ---- runner -------------------------------------------------------------------------------------------------

let failed = 0;
const clearDeadline = suiteDeadline('shell suite', 600_000);
try {
  await startServices();
  failed = await runCases(tests, only);
} finally {
  await stopAll();
  stopServices();
  clearDeadline();
}
console.log(failed ? `${failed} shell case(s) failed` : 'all shell cases passed');
process.exit(failed ? 1 : 0);
