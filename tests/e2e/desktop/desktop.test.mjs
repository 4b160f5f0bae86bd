// The web client inside the real desktop shell against the real server, on a real desktop session: signing
// in survives a quit through the tray, and one message's road from another member to the tray, the launcher
// badge, an OS notification and a click that opens the conversation at that message; the task board shared
// with a teammate, moved by keyboard and following their moves live; sign-out clears the
// tray, the vault and the server session. Started by ./run, which provides the server, display and bus.
// One server and (after the restart) one shell serve every step, so the steps build on each other and the
// run stops at the first failure.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';

import {
  artifacts, busNameOwned, clickMenuItem, freshUser, monitorBus, startDriven, startKeyring, stopAll, suiteDeadline,
  track, trayBusName, trayMenu, trayTitle, waitFor, x11,
} from '../shell/harness.mjs';

const origin = process.env.SERVER_ORIGIN;
const webDist = new URL('../../../web/dist', import.meta.url).pathname;
const stamp = Date.now().toString(36);
const person = (first) => ({
  name: `${first} ${stamp}`,
  handle: `${first.toLowerCase()}${stamp}`,
  email: `${first.toLowerCase()}-${stamp}@example.test`,
  password: `${first} desk password 1`,
});
const ann = person('Ann'); // signs in inside the shell
const ben = person('Ben'); // writes to her through the API
const cal = person('Cal'); // writes to her for the first time

// ---- the server, as each member's own API client ------------------------------------------------------------

async function request(method, path, { token, body } = {}) {
  const res = await fetch(`${origin}/api${path}`, {
    method,
    headers: {
      accept: 'application/json',
      ...(body === undefined ? {} : { 'content-type': 'application/json' }),
      ...(token ? { authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(15000),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}
async function ok(method, path, options) {
  const res = await request(method, path, options);
  assert.ok(res.status < 300, `${method} ${path} answered ${res.status}: ${JSON.stringify(res.body)}`);
  return res.body;
}

// Ann's team with Ben invited into it, their DM, and a channel Ann muted. Ann's API token here is a session
// of its own: the shell signs in separately.
async function makeTeam() {
  const a = await ok('POST', '/auth/signup', { body: { ...ann, workspaceName: `Desk ${stamp}`, session: 'token' } });
  ann.apiToken = a.sessionToken;
  for (const member of [ben, cal]) {
    const invite = await ok('POST', '/auth/invite', { token: ann.apiToken, body: { email: member.email } });
    const inviteToken = new URL(invite.inviteUrl, origin).pathname.split('/').pop();
    await ok('POST', '/auth/accept-invite', { body: { token: inviteToken, ...member } });
    const login = { email: member.email, password: member.password, session: 'token' };
    member.token = (await ok('POST', '/auth/login', { body: login })).sessionToken;
    member.memberId = (await ok('GET', '/me', { token: member.token })).memberId;
  }
  ann.memberId = (await ok('GET', '/me', { token: ann.apiToken })).memberId;
  const list = (await ok('GET', '/conversations', { token: ann.apiToken })).conversations;
  const general = list.find((c) => c.kind === 'channel');
  assert.ok(general, 'a new team has a channel');
  const dm = await ok('POST', '/conversations', { token: ben.token, body: { kind: 'dm', memberIds: [ann.memberId] } });
  const quiet = await ok('POST', '/conversations', { token: ann.apiToken, body: { kind: 'channel', name: `quiet-${stamp}` } });
  const quietId = quiet.id ?? quiet.conversation?.id;
  await ok('POST', `/conversations/${quietId}/members`, { token: ann.apiToken, body: { memberIds: [ben.memberId] } });
  await ok('POST', `/conversations/${quietId}/mute`, { token: ann.apiToken, body: { muted: true } });
  return { general, dmId: dm.id ?? dm.conversation?.id, quietId };
}

let posted = 0;
async function post(as, conversationId, bodyMd) {
  posted += 1;
  const answer = await ok('POST', `/conversations/${conversationId}/messages`, {
    token: as.token,
    body: { bodyMd, clientMessageId: `desk_${stamp}_${posted}` },
  });
  return answer.message;
}

// ---- the driven shell's page -----------------------------------------------------------------------------

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
async function find(page, css, timeoutMs = 15000) {
  return waitFor(`element ${css}`, async () => {
    const found = await page.wd('POST', `/session/${page.sid}/elements`, { using: 'css selector', value: css });
    return found[0]?.[ELEMENT] ?? null;
  }, timeoutMs);
}
async function type(page, css, text) {
  await page.wd('POST', `/session/${page.sid}/element/${await find(page, css)}/value`, { text });
}
async function click(page, css) {
  await page.wd('POST', `/session/${page.sid}/element/${await find(page, css)}/click`, {});
}
// The whole X screen: WebKitWebDriver's own screenshot command does not answer under Xvfb here.
function screenshot(name) {
  fs.mkdirSync(artifacts, { recursive: true });
  execFileSync('import', ['-window', 'root', `${artifacts}/${name}.png`], { timeout: 15000 });
}
const inFrame = (page) => find(page, '.sidebar__title', 30000);
const secretGet = (page) =>
  page.execAsync(`const done = arguments[0];
    window.__KESTRUNE__.invoke('secret_get').then((v) => done(v), () => done('<failed>'));`);
const hasFocus = (page) => page.exec('return document.hasFocus();');

// ---- what the desktop shows, read from the session bus -----------------------------------------------------

// Every Notify call seen so far: [{title, body, actions}], from dbus-monitor's listing of its arguments.
function notifications(monitor) {
  return monitor.text().split('member=Notify').slice(1).map((call) => {
    const strings = [...call.split(/\n(?=method|signal|error)/)[0].matchAll(/^\s+string "(.*)"$/gm)].map((m) => m[1]);
    const [, , title, body, ...actions] = strings;
    return { title, body, actions };
  });
}
// Every launcher entry update seen so far: [{count, visible}].
function launcherUpdates(monitor) {
  return monitor.text().split('member=Update').slice(1).map((update) => ({
    count: Number(update.match(/string "count"\s+variant\s+int64 (\d+)/)?.[1]),
    visible: update.match(/string "count-visible"\s+variant\s+boolean (\w+)/)?.[1] === 'true',
  }));
}

let tray = null;
const trayShows = (title) => waitFor(`tray title "${title}"`, () => trayTitle(tray) === title, 15000);
const launcherShows = (count) =>
  waitFor(`launcher count ${count}`, () => {
    const last = launcherUpdates(bus).at(-1);
    return last && last.count === count && last.visible === count > 0;
  }, 15000);

// Clicks the notification bubble the daemon shows (one at a time, the oldest first) and waits for the shell
// to bring its window forward at the message.
async function clickNotificationTo(page, pathname, messageId) {
  await waitFor('a notification bubble to click', () => x11('click', 'Notification').then(() => true, () => false));
  await waitFor(`the conversation at ${pathname}`, async () => (await page.exec('return location.pathname;')) === pathname, 15000);
  await find(page, `.message.message-highlight[data-message-id="${messageId}"]`);
  await waitFor('the window focused', async () => (await x11('focused', 'Brindlow')) === 'focused' && (await hasFocus(page)), 10000);
}

// ---- the run ------------------------------------------------------------------------------------------------

const steps = [];
const step = (name, fn) => steps.push({ name, fn });
let page = null; // the driven shell now running
let bus = null; // Notify calls and launcher entry updates
let team = null;
let user = null;

step('signed in inside the shell, quit through the tray, started again and still signed in', async () => {
  team = await makeTeam();
  // The shell serves the client from web/dist on disk (its test switch) rather than the copy packed into the
  // program, so the run checks the client as last built even when the program was packed earlier.
  user = freshUser({ KESTRUNE_SERVER: origin, KESTRUNE_TEST_WEB_ROOT: webDist });
  page = await startDriven(user, { webRoot: null });
  // A signed-out start lands on sign-up while registration is open; its footer links to sign-in.
  await click(page, 'a[href="/login"]');
  await type(page, 'input[type=email]', ann.email);
  await type(page, 'input[type=password]', ann.password);
  await click(page, 'button[type=submit]');
  await inFrame(page);
  screenshot('desktop-signed-in');
  await waitFor('token in the vault', async () => typeof (await secretGet(page)) === 'string');

  tray = await waitFor('tray item', () => trayBusName());
  const menu = trayMenu(tray);
  const quit = menu.items.find((i) => i.label === 'Quit');
  assert.ok(quit, `tray menu has Quit: ${JSON.stringify(menu.items)}`);
  clickMenuItem(tray, menu.menuPath, quit.id);
  // Quit must end the shell by itself; only then does the harness tear down the driver.
  await page.exited(15000);
  await page.close();

  page = await startDriven(user, { webRoot: null });
  await inFrame(page);
  assert.notEqual(await page.exec('return location.pathname;'), '/login', 'a restarted shell opens signed in');
  tray = await waitFor('tray item', () => trayBusName());
  screenshot('desktop-restarted');
});

step('a DM to an unfocused window: localized tray count, launcher 1, one cleaned notification', async () => {
  bus = monitorBus("interface='org.freedesktop.Notifications',member='Notify'",
    "interface='com.canonical.Unity.LauncherEntry'");
  await bus.ready;
  // Ann stays on the team's channel; a message there reaching her timeline shows her live stream is up.
  await click(page, `.sidebar a[data-conversation-id="${team.general.id}"]`);
  const warmUp = await post(ben, team.general.id, 'warm-up');
  await find(page, `[data-message-id="${warmUp.id}"]`);
  await x11('unfocus');
  await waitFor('the page unfocused', async () => !(await hasFocus(page)));
  assert.equal(trayTitle(tray), 'Brindlow');

  // Markup, a zero-width space and line breaks are not shown as they are written.
  ann.dm = await post(ben, team.dmId, '**Hello**\u200b from `Ben`\n\n<b>now</b>');
  await trayShows('Brindlow — 1 unread');
  await launcherShows(1);
  await waitFor('the notification', () => notifications(bus).length === 1);
  assert.deepEqual(notifications(bus), [{ title: ben.name, body: 'Hello from Ben now', actions: ['default', 'Open Brindlow'] }]);
});

step('clicking the notification brings the window forward at the message and reads it', async () => {
  await clickNotificationTo(page, `/d/${ben.memberId}`, ann.dm.id);
  await trayShows('Brindlow');
  await launcherShows(0);
  screenshot('desktop-notification-opened');
});

step('a message in the conversation the focused window shows raises nothing; a channel mention does', async () => {
  const seen = await post(ben, team.dmId, 'while you look');
  await find(page, `[data-message-id="${seen.id}"]`);
  // The mention comes after it on the same stream and takes the same way to the daemon: once its
  // notification is seen, one for the DM would have been seen before it.
  const mention = await post(ben, team.general.id, `@${ann.handle} look here`);
  await waitFor('the mention notification', () => notifications(bus).some((n) => n.body.includes('look here')));
  assert.deepEqual(notifications(bus).slice(1).map((n) => [n.title, n.body]), [
    [`${ben.name} · #${team.general.name}`, `@${ann.handle} look here`],
  ]);
  await trayShows('Brindlow — 1 unread');
  await launcherShows(1);

  await clickNotificationTo(page, `/c/${team.general.id}`, mention.id);
  await trayShows('Brindlow');
  await launcherShows(0);
});

step('a mention in a muted channel raises nothing', async () => {
  await post(ben, team.quietId, `@${ann.handle} hush now`);
  await post(ben, team.dmId, 'after hush');
  await waitFor('the notification of the DM that followed', () => notifications(bus).some((n) => n.body === 'after hush'));
  assert.ok(!notifications(bus).some((n) => n.body.includes('hush now')), 'the muted channel notified');
  await trayShows('Brindlow — 1 unread');
  await launcherShows(1);
});

step('the first DM from a member who never wrote before notifies and counts too', async () => {
  const before = notifications(bus).length;
  const dm = await ok('POST', '/conversations', { token: cal.token, body: { kind: 'dm', memberIds: [ann.memberId] } });
  await post(cal, dm.id ?? dm.conversation?.id, 'first words');
  await trayShows('Brindlow — 2 unread');
  await waitFor('the notification', () => notifications(bus).length === before + 1);
  assert.deepEqual(notifications(bus).map((n) => [n.title, n.body]).at(-1), [cal.name, 'first words']);
});

step('the tray count in Arabic and Japanese, and the notification action in Japanese', async () => {
  const cases = [
    ['ar', 'Brindlow — 2 غير مقروءة', ['فتح Brindlow', 'إنهاء']],
    ['ja', 'Brindlow — 未読 2 件', ['Brindlow を開く', '終了']],
  ];
  // The account's language, chosen on another device, is taken by the page at its next start.
  for (const [language, title, menu] of cases) {
    await ok('POST', '/me/language', { token: ann.apiToken, body: { language } });
    await page.wd('POST', `/session/${page.sid}/refresh`, {});
    await inFrame(page);
    await trayShows(title);
    assert.deepEqual(trayMenu(tray).items.map((i) => i.label), menu, language);
  }
  const before = notifications(bus).length;
  await post(ben, team.dmId, 'second one');
  await trayShows('Brindlow — 未読 3 件');
  await waitFor('the notification', () => notifications(bus).length === before + 1);
  assert.deepEqual(notifications(bus).at(-1).actions, ['default', 'Brindlow を開く']);
});

step('the board in the desktop window: a teammate\'s card shows, moves by keyboard for everyone, follows theirs live', async () => {
  const made = await ok('POST', '/tasks', { token: ben.token, body: { title: `Desk card ${stamp}` } });
  const id = made.task.id;
  const statusSeenByBen = async () => {
    const detail = await ok('GET', `/tasks/${id}`, { token: ben.token });
    return (detail.task ?? detail).status;
  };
  await click(page, '.sidebar a[href="/board"]');
  const cardIn = (column) => `section[data-column="${column}"] [data-task-id="${id}"] .board-card__open`;
  // Alt+ArrowRight on the focused card (WebDriver's Alt, the arrow, then every key released).
  await page.wd('POST', `/session/${page.sid}/element/${await find(page, cardIn('backlog'))}/value`, {
    text: '\uE00A\uE014\uE000',
  });
  await find(page, cardIn('in_progress'));
  await waitFor('the move on the server', async () => (await statusSeenByBen()) === 'in_progress', 15000);
  await ok('PATCH', `/tasks/${id}`, { token: ben.token, body: { status: 'review' } });
  await find(page, cardIn('review'));
  screenshot('desktop-board');
});

step('sign-out clears the tray and the badge, empties the vault and ends the session on the server', async () => {
  const oldToken = await secretGet(page);
  assert.equal(typeof oldToken, 'string', 'the vault holds the session before sign-out');
  assert.equal((await request('GET', '/me', { token: oldToken })).status, 200);
  await click(page, '.account > button.icon-btn');
  await click(page, '.account__menu .menu__item--danger');
  await waitFor('the sign-in page', async () => (await page.exec('return location.pathname;')) === '/login', 15000);
  await trayShows('Brindlow');
  await launcherShows(0);
  await waitFor('the vault emptied', async () => (await secretGet(page)) === null);
  assert.equal((await request('GET', '/me', { token: oldToken })).status, 401, 'the old session is refused');
});

// Stops at the first failure: every step stands on the ones before it.
const clearDeadline = suiteDeadline('desktop suite', 300_000);
let failed = 0;
let skipped = 0;
const keyring = await startKeyring();
const daemon = track(spawn('/usr/lib/notification-daemon/notification-daemon', [], { stdio: 'ignore' }));
try {
  await waitFor('notification daemon', () => busNameOwned('org.freedesktop.Notifications'));
  for (const { name, fn } of steps) {
    if (failed) {
      skipped += 1;
      console.log(`skip ${name}`);
      continue;
    }
    const t0 = Date.now();
    try {
      await fn();
      console.log(`ok   ${name} (${Date.now() - t0} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').slice(0, 8).join('\n     ')}`);
      const where = await page
        ?.exec('return location.pathname + " | " + document.body.innerText.slice(0, 300);')
        .catch(() => null);
      if (where) console.log(`     page: ${where.replace(/\s+/g, ' ')}`);
      if (page) console.log(`     shell log:\n       ${page.output.lines().slice(-12).join('\n       ')}`);
      try {
        screenshot('desktop-failure');
      } catch {
        // no display to capture
      }
    }
  }
} finally {
  bus?.stop();
  await page?.close().catch(() => {});
  await stopAll();
  daemon.kill('SIGTERM');
  keyring.kill('SIGTERM');
  clearDeadline();
}
console.log(failed ? `desktop suite failed (${skipped} step(s) not run)` : 'all desktop steps passed');
process.exit(failed ? 1 : 0);
