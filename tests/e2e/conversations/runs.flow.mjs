// Agent run activity with the demo bot @helper: its pill while it works, the failure pill from the
// server's dev failure switch, and the pill restored from the run snapshot after a reload.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { apiAs, conversationsOf, shot, step } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// The bot works this long before answering, so its pill can be seen and a reload can land mid-run.
const BOT_REPLY_MS = 4000;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/**
 * A server of its own for these steps: the demo team with its bot, the dev switches, and a slow bot.
 * Resolves with {base, people, stop}; people are the demo accounts as the server printed them once.
 */
async function startDemoServer() {
  const data = mkdtempSync(path.join(tmpdir(), 'runs-flow-'));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const child = spawn(
    path.join(root, 'build/bin/brindlow-server'),
    ['--listen', `127.0.0.1:${port}`, '--data-dir', data, '--web-root', path.join(root, 'web/dist'), '--demo', '--dev', '--bot-reply-ms', String(BOT_REPLY_MS)],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  child.stdout.on('data', (d) => (log += d));
  child.stderr.on('data', (d) => (log += d));
  const stop = () => {
    child.kill('SIGTERM');
    rmSync(data, { recursive: true, force: true });
  };
  const end = Date.now() + 15_000;
  for (;;) {
    try {
      if ((await fetch(`${base}/api/auth/config`)).ok) break;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > end || child.exitCode !== null) {
      stop();
      throw new Error(`the demo server did not start:\n${log.slice(-2000)}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  const people = [...log.matchAll(/\[demo\]\s+(\S+@demo\.brindlow\.test)\s+(\S+)/g)].map((m) => ({ email: m[1], password: m[2] }));
  return { base, people, stop };
}

async function signIn(browser, base, person) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.goto(`${base}/login`);
  const answer = await apiAs(page, 'POST', '/auth/login', person);
  assert.ok(answer.status < 300, `sign-in answered ${answer.status}`);
  return { context, page };
}

/** The dev switch that makes the bot's next run in this team fail with the given error. */
async function failNextRun(page, error) {
  const answer = await apiAs(page, 'POST', '/dev/agent-runs/fail-next', { error });
  assert.ok(answer.status < 300, `fail-next answered ${answer.status} ${JSON.stringify(answer.body)}`);
}

const pill = (page) => page.locator('.run-pill:not(.run-pill--failed)').filter({ hasText: 'Helper' });
const failurePill = (page) => page.locator('.run-pill--failed').filter({ hasText: 'Helper' });

export default async function runsFlow({ browser }) {
  const server = await startDemoServer();
  try {
    await runSteps(browser, server);
  } finally {
    server.stop();
  }
}

async function runSteps(browser, { base: BASE, people }) {
  assert.ok(people.length >= 2, 'the server printed the demo people');
  const ada = await signIn(browser, BASE, people[0]);
  const page = ada.page;
  const list = await conversationsOf(page);
  const general = list.find((c) => c.kind === 'channel' && c.name === 'general');
  const random = list.find((c) => c.kind === 'channel' && c.name === 'random');
  assert.ok(general && random);

  await step('mentioning @helper shows its pill, which goes when its threaded reply lands', async () => {
    await page.goto(`${BASE}/c/${general.id}`);
    const box = page.getByPlaceholder('Message #general');
    await box.fill('@helper what is on the board?');
    await box.press('Enter');
    await pill(page).waitFor();
    assert.match(await pill(page).innerText(), /Helper is (reading the thread|drafting a reply)/);
    // What the live region says leaves out the running seconds, or it would be read out every second.
    const spoken = await page.locator('.run-pills[aria-live]').evaluate((region) => {
      const copy = region.cloneNode(true);
      copy.querySelectorAll('[aria-hidden="true"]').forEach((n) => n.remove());
      return copy.textContent;
    });
    assert.match(spoken, /Helper is/);
    assert.doesNotMatch(spoken, /\d+s/);
    await shot(page, 'run-pill');
    await pill(page).waitFor({ state: 'detached', timeout: BOT_REPLY_MS + 6000 });
    await page.getByText('1 reply').first().waitFor();
  });

  await step('a reload during a slow run brings the pill back from the snapshot', async () => {
    const box = page.getByPlaceholder('Message #general');
    await box.fill('@helper take your time');
    await box.press('Enter');
    await pill(page).waitFor();
    await page.reload();
    await pill(page).waitFor({ timeout: BOT_REPLY_MS });
    await pill(page).waitFor({ state: 'detached', timeout: BOT_REPLY_MS + 6000 });
  });

  await step('the dev failure switch shows the failure pill in that conversation only, gone within about 14 s', async () => {
    await failNextRun(page, 'reply rejected: empty_body');
    const box = page.getByPlaceholder('Message #general');
    await box.fill('@helper this one fails');
    await box.press('Enter');
    const failed = failurePill(page);
    await failed.waitFor({ timeout: BOT_REPLY_MS + 6000 });
    const shownAt = Date.now();
    assert.equal((await failed.innerText()).replace(/\s+/g, ' ').trim(), '⚠️ Helper returned an empty reply');
    await shot(page, 'run-failure-pill');
    // The same member in another conversation does not see it.
    const second = await ada.context.newPage();
    await second.goto(`${BASE}/c/${random.id}`);
    await second.getByPlaceholder('Message #random').waitFor();
    assert.equal(await failurePill(second).count(), 0);
    await second.close();
    await failed.waitFor({ state: 'detached', timeout: 16_000 });
    assert.ok(Date.now() - shownAt <= 15_000, 'the failure pill left in time');
  });

  await ada.context.close();
}
