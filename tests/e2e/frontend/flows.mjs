// End-to-end flows of the signed-out pages and the app frame, driven in Chromium.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const BASE = process.env.BASE;
const ARTIFACTS = process.env.ARTIFACTS;
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const stamp = Date.now().toString(36);
const owner = { name: 'Ada Owner', handle: `ada${stamp}`, email: `ada-${stamp}@example.test`, password: 'correct horse 1' };
const guest = { name: 'Bo Guest', handle: `bo${stamp}`, email: `bo-${stamp}@example.test`, password: 'battery staple 2' };

const results = [];
async function step(name, fn) {
  try {
    await fn();
    results.push(['ok', name]);
    console.log(`ok   ${name}`);
  } catch (error) {
    results.push(['FAIL', name]);
    console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').slice(0, 4).join('\n     ')}`);
  }
}

async function shot(page, name) {
  await page.screenshot({ path: `${ARTIFACTS}/${name}.png` });
}

async function theme(page, value) {
  await page.evaluate((v) => {
    localStorage.setItem('bw:theme', v);
    document.documentElement.dataset.theme = v;
  }, value);
  // Colours may ease into the new theme; the audits read the settled ones.
  await page.waitForTimeout(400);
}

const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * Runs the accessibility engine on what the page shows now and records a result of its own, so one screen's
 * findings never hide the flows after it. Serious and critical findings fail; lesser ones are printed.
 */
async function audit(page, screen) {
  const name = `no serious accessibility faults on ${screen}`;
  try {
    // Evaluated rather than added as a script tag: the page's policy refuses inline scripts.
    if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => {
      const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
      return violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        targets: v.nodes.slice(0, 4).map((n) => `${n.target.join(' ')}: ${n.failureSummary?.split('\n')[1]?.trim() ?? ''}`),
        count: v.nodes.length,
      }));
    });
    const blocking = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    for (const v of violations.filter((v) => !blocking.includes(v))) console.log(`     note (${screen}): ${v.id} ${v.impact} ×${v.count}`);
    assert.ok(blocking.length === 0, blocking.map((v) => `${v.id} ${v.impact} ×${v.count}: ${v.targets.join(' | ')}`).join('\n'));
    results.push(['ok', name]);
    console.log(`ok   ${name}`);
  } catch (error) {
    results.push(['FAIL', name]);
    console.log(`FAIL ${name}\n     ${String(error?.message ?? error).split('\n').slice(0, 12).join('\n     ')}`);
  }
}

/** The server's answer to an identity read made with the given cookies only. */
async function meStatus(cookies) {
  const header = cookies.map((c) => `${c.name}=${c.value}`).join('; ');
  return (await fetch(`${BASE}/api/me`, { headers: { cookie: header } })).status;
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();

  await step('a new visitor signs up a team in two steps and lands in the frame', async () => {
    await page.goto(`${BASE}/signup`);
    await page.getByText('Step 1 of 2').waitFor();
    await shot(page, 'signup-light-en');
    await audit(page, 'sign-up');
    await page.getByPlaceholder('Acme Team').fill(`Nova ${stamp}`);
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByText('Step 2 of 2').waitFor();
    await page.getByLabel('Full name').fill(owner.name);
    await page.getByLabel('Handle').fill(owner.handle);
    await page.getByLabel('Email').fill(owner.email);
    await page.getByLabel('Password (8+ chars)').fill(owner.password);
    await page.getByRole('button', { name: 'Create your account' }).click();
    await page.locator('.sidebar__title').filter({ hasText: `Nova ${stamp}` }).waitFor();
    await page.waitForURL(/\/c\/[^/]+$/);
    await page.getByRole('heading', { level: 1, name: 'general' }).waitFor();
    await shot(page, 'channel-light-en');
    await audit(page, 'a channel (light)');
    await page.goto(`${BASE}/welcome`);
    await page.getByText('People and AI bots, one team, same channels.').waitFor();
    await shot(page, 'frame-light-en');
    await audit(page, 'welcome (light)');
    await theme(page, 'dark');
    await shot(page, 'frame-dark-en');
    await audit(page, 'welcome (dark)');
    await theme(page, 'light');
  });

  await step('the new-team page is reachable from a signed-in account', async () => {
    await page.goto(`${BASE}/new-team`);
    await page.getByRole('heading').first().waitFor();
    await audit(page, 'new team');
    await page.goto(`${BASE}/welcome`);
    await page.locator('.sidebar__title').waitFor();
  });

  await step('the sidebar collapses and comes back at its width after a reload', async () => {
    const handle = page.getByRole('separator', { name: 'Resize sidebar' });
    await handle.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const width = await handle.getAttribute('aria-valuenow');
    assert.equal(width, '292');
    await page.getByRole('button', { name: 'Collapse sidebar' }).click();
    await page.reload();
    await page.getByRole('button', { name: 'Expand sidebar' }).click();
    assert.equal(await page.getByRole('separator', { name: 'Resize sidebar' }).getAttribute('aria-valuenow'), '292');
  });

  let inviteUrl = '';
  await step('an admin creates an email invitation', async () => {
    const answer = await page.evaluate(async (email) => {
      const r = await fetch('/api/auth/invite', { method: 'POST', credentials: 'include', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email }) });
      return { ok: r.ok, status: r.status, body: await r.json() };
    }, guest.email);
    assert.ok(answer.ok, `${answer.status} ${JSON.stringify(answer.body)}`);
    inviteUrl = new URL(answer.body.inviteUrl, BASE).pathname;
    assert.match(inviteUrl, /^\/invite\//);
  });

  await step('signing out ends the session on the server and reloads onto the sign-in page', async () => {
    const session = await context.cookies(BASE);
    assert.equal(await meStatus(session), 200, 'the session cookie works before signing out');
    await page.getByRole('button', { name: new RegExp(`Account · @${owner.handle}`) }).click();
    await page.getByRole('menuitem', { name: `Sign out (@${owner.handle})` }).click();
    await page.waitForURL(/\/login$/);
    await page.getByRole('heading', { name: 'Welcome back' }).waitFor();
    assert.equal(await meStatus(session), 401, 'the old session cookie is refused after signing out');
    await shot(page, 'login-light-en');
    await audit(page, 'sign-in (light)');
    await theme(page, 'dark');
    await shot(page, 'login-dark-en');
    await audit(page, 'sign-in (dark)');
    await theme(page, 'light');
  });

  await step('a wrong password says so', async () => {
    await page.getByLabel('Email').fill(owner.email);
    await page.getByLabel('Password', { exact: true }).fill('not the password');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Wrong email or password.' }).waitFor();
  });

  await step('the right password signs in', async () => {
    await page.getByLabel('Password', { exact: true }).fill(owner.password);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.locator('.sidebar__title').waitFor();
  });

  await step('a second team made from the rail becomes current, and its chip switches back', async () => {
    await page.getByRole('button', { name: 'Create a new workspace' }).click();
    await page.getByRole('dialog').getByLabel('Name').fill(`Side ${stamp}`);
    await page.getByRole('button', { name: 'Create workspace' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.locator('.ws-chip[aria-current="true"]').filter({ hasText: 'S' }).waitFor();
    await page.locator('.sidebar__title').filter({ hasText: `Side ${stamp}` }).waitFor();
    await page.locator('.ws-chip').filter({ hasText: 'N' }).click();
    await page.locator('.sidebar__title').filter({ hasText: `Nova ${stamp}` }).waitFor();
  });

  await step('choosing Arabic turns the page right to left at once', async () => {
    const other = await context.browser().newContext({ viewport: { width: 1280, height: 800 } });
    const tab = await other.newPage();
    await tab.goto(`${BASE}/login`);
    await tab.getByLabel('Language').selectOption('ar');
    assert.equal(await tab.evaluate(() => document.documentElement.dir), 'rtl');
    await tab.getByRole('button', { name: 'تسجيل الدخول', exact: true }).waitFor();
    await shot(tab, 'login-light-ar');
    await audit(tab, 'sign-in (Arabic)');
    await theme(tab, 'dark');
    await shot(tab, 'login-dark-ar');
    await tab.goto(`${BASE}/signup`);
    await tab.getByText('2', { exact: false }).first().waitFor();
    await shot(tab, 'signup-dark-ar');
    assert.ok(inviteUrl, 'the invitation step produced no address');
    await tab.goto(`${BASE}${inviteUrl}`);
    await tab.getByRole('heading', { name: new RegExp(`Nova ${stamp}`) }).waitFor();
    await shot(tab, 'invite-dark-ar');
    await audit(tab, 'the invitation (dark, Arabic)');
    await other.close();
  });

  await step('an invitation link leads a signed-out visitor through registration into the team', async () => {
    const visitor = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const tab = await visitor.newPage();
    await tab.goto(`${BASE}${inviteUrl}`);
    await tab.getByRole('heading', { name: `Join Nova ${stamp}` }).waitFor();
    await shot(tab, 'invite-light-en');
    await audit(tab, 'the invitation');
    await tab.getByLabel('Email').fill(guest.email);
    await tab.getByLabel('Full name').fill(guest.name);
    await tab.getByLabel('Handle').fill(guest.handle);
    await tab.getByLabel('Password').fill(guest.password);
    await tab.getByRole('button', { name: 'Create your account' }).click();
    await tab.getByText(`Signed in as ${guest.email}`).waitFor();
    await shot(tab, 'invite-signed-in-en');
    await tab.getByRole('button', { name: `Join Nova ${stamp}` }).click();
    await tab.locator('.sidebar__title').filter({ hasText: `Nova ${stamp}` }).waitFor();
    await theme(tab, 'dark');
    await tab.evaluate(() => {
      localStorage.setItem('bw:language', 'ar');
    });
    await tab.goto(`${BASE}/welcome`);
    await tab.locator('.sidebar__title').waitFor();
    assert.equal(await tab.evaluate(() => document.documentElement.dir), 'rtl');
    await shot(tab, 'frame-dark-ar');
    await audit(tab, 'welcome (dark, Arabic)');
    await visitor.close();
  });
} finally {
  await browser.close();
}

const failed = results.filter(([s]) => s === 'FAIL').length;
console.log(`${results.length - failed}/${results.length} frontend flows passed`);
process.exit(failed ? 1 : 0);
