// Signing in inside the desktop shell survives a quit and a new start: the token goes to the OS vault through
// the bridge and comes back from it. Started by ./run, which provides the server, display and session bus.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

import {
  artifacts, clickMenuItem, freshUser, startDriven, startKeyring, stopAll, trayBusName, trayMenu, waitFor,
} from '../shell/harness.mjs';

const origin = process.env.SERVER_ORIGIN;
const webDist = new URL('../../../web/dist', import.meta.url).pathname;
const stamp = Date.now().toString(36);
const account = { name: 'Desk Owner', handle: `desk${stamp}`, email: `desk-${stamp}@example.test`, password: 'desk password 1' };

// Asks the shell's vault through the page's bridge whether a token is stored; the value itself never leaves.
async function vaultHasToken(page) {
  return page.execAsync(`const done = arguments[0];
    window.__KESTRUNE__.invoke('secret_get').then((v) => done(typeof v === 'string' && v.length > 0), () => done(false));`);
}

async function signUpOverApi() {
  const res = await fetch(`${origin}/api/auth/signup`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ ...account, workspaceName: `Desk ${stamp}`, session: 'token' }),
  });
  assert.ok(res.ok, `signup answered ${res.status}: ${await res.text()}`);
}

// WebDriver element helpers on the driven shell's page.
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
  execFileSync('import', ['-window', 'root', `${artifacts}/${name}.png`]);
}
const inFrame = (page) => find(page, '.sidebar__title', 30000);

async function quitThroughTray(page) {
  const bus = await waitFor('tray item', () => trayBusName());
  const menu = trayMenu(bus);
  const quit = menu.items.find((i) => i.label === 'Quit');
  assert.ok(quit, `tray menu has Quit: ${JSON.stringify(menu.items)}`);
  clickMenuItem(bus, menu.menuPath, quit.id);
  await page.close();
}

let failed = false;
let current = null; // the driven shell, so a failure can say where its page was
const progress = (what) => console.log(`     ${what}`);
// A hung step (a driver that never answers) fails the run instead of holding make test.
const deadline = setTimeout(() => {
  console.log('FAIL desktop sign-in survives a restart\n     timed out after 180 s');
  void stopAll().finally(() => process.exit(1));
}, 180_000);
const keyring = await startKeyring();
try {
  await signUpOverApi();
  // The shell serves the client from web/dist on disk (its test switch) rather than the copy packed into the
  // program, so the run checks the client as last built even when the program was packed earlier.
  const user = freshUser({ KESTRUNE_SERVER: origin, KESTRUNE_TEST_WEB_ROOT: webDist });
  const first = (current = await startDriven(user, { webRoot: null }));
  // A signed-out start lands on sign-up while registration is open; its footer links to sign-in.
  await click(first, 'a[href="/login"]');
  await type(first, 'input[type=email]', account.email);
  await type(first, 'input[type=password]', account.password);
  await click(first, 'button[type=submit]');
  await inFrame(first);
  progress('signed in');
  screenshot('desktop-signed-in');
  await waitFor('token in the vault', () => vaultHasToken(first));
  progress('token stored');
  await quitThroughTray(first);
  progress('quit through the tray');

  const second = (current = await startDriven(user, { webRoot: null }));
  await inFrame(second);
  const path = await second.exec('return location.pathname;');
  assert.notEqual(path, '/login', 'a restarted shell opens signed in');
  screenshot('desktop-restarted');
  await second.close();
  console.log('ok   signed in inside the shell, quit through the tray, started again and still signed in');
} catch (error) {
  failed = true;
  console.log(`FAIL desktop sign-in survives a restart\n     ${String(error?.stack ?? error).split('\n').slice(0, 6).join('\n     ')}`);
  const where = await current
    ?.exec('return location.pathname + " | " + document.body.innerText.slice(0, 300);')
    .catch(() => null);
  if (where) console.log(`     page: ${where.replace(/\s+/g, ' ')}`);
  try {
    screenshot('desktop-failure');
  } catch {
    // no display to capture
  }
} finally {
  clearTimeout(deadline);
  await stopAll();
  keyring.kill('SIGTERM');
}
process.exit(failed ? 1 : 0);
