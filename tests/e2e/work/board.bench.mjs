// Board benchmark (a program, not a test): a team board of 2,000 cards on a private loopback server; from
// a click on the sidebar's Board entry (on the files screen of the running client) to the cards painted,
// and the longest task while a card is dragged across columns, in Chromium.
//
//   node tests/e2e/work/board.bench.mjs [cards=2000] [runs=3] [--json]
//
// Needs build/bin/brindlow-server and web/dist (make build). Prints one line per run; with --json a last
// line with every run's figures, for bench/run.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const asJson = process.argv.includes('--json');
const total = Number(positional[0] ?? 2000);
const runs = Number(positional[1] ?? 3);
const STAGES = ['backlog', 'in_progress', 'blocked', 'review', 'done'];

const freePort = () =>
  new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const port = await freePort();
const data = mkdtempSync(path.join(tmpdir(), 'board-bench-'));
const server = spawn(
  path.join(root, 'build/bin/brindlow-server'),
  ['--listen', `127.0.0.1:${port}`, '--data-dir', data, '--web-root', path.join(root, 'web/dist'), '--dev'],
  { stdio: 'ignore' },
);
process.env.BASE = `http://127.0.0.1:${port}`;
for (let i = 0; i < 100; i += 1) {
  try {
    if ((await fetch(`${process.env.BASE}/api/auth/config`)).ok) break;
  } catch {
    /* not listening yet */
  }
  await new Promise((r) => setTimeout(r, 100));
}

const { chromium } = await import('playwright-core');
const { twoUsers } = await import(path.join(here, '../conversations/harness.mjs'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});

try {
  const { a, b } = await twoUsers(browser);
  await b.context.close();
  const cookie = (await a.context.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
  let next = 0;
  const worker = async () => {
    while (next < total) {
      const n = (next += 1);
      const r = await fetch(`${process.env.BASE}/api/tasks`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', cookie, origin: process.env.BASE },
        body: JSON.stringify({ title: `Bench card ${n} with a realistic title`, status: STAGES[n % 5], assignees: [] }),
      });
      if (!r.ok) throw new Error(`seeding: ${r.status} ${await r.text()}`);
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));

  const page = a.page;
  await page.setViewportSize({ width: 1600, height: 900 });
  await page.addInitScript(() => {
    window.__bench = { painted: null, longTasks: [] };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__bench.longTasks.push({ at: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  const figures = [];
  for (let run = 0; run < runs; run += 1) {
    // The task list loads with the client, as it does for the sidebar's badge; the click is timed alone.
    await page.goto(`${process.env.BASE}/files`);
    await page.locator('a[href="/board"]').first().waitFor();
    // Timed from a settled client: every page of the task list is in before the click.
    await page.waitForLoadState('networkidle');
    await page.evaluate(() => {
      window.__bench.painted = null;
      const watch = new MutationObserver(() => {
        if (document.querySelectorAll('.board-card').length > 0) {
          watch.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => (window.__bench.painted = performance.now())));
        }
      });
      watch.observe(document.body, { childList: true, subtree: true });
      window.__bench.clickedAt = performance.now();
      document.querySelector('a[href="/board"]').click();
    });
    await page.waitForFunction(() => window.__bench.painted !== null);
    const openMs = await page.evaluate(() => window.__bench.painted - window.__bench.clickedAt);
    const cards = await page.locator('.board-card').count();

    const dragStart = await page.evaluate(() => performance.now());
    const source = page.locator('section[data-column="backlog"] .board-card').first();
    await source.dragTo(page.locator('section[data-column="review"] .board-card').nth(3));
    await page.waitForTimeout(300);
    const tasks = await page.evaluate((from) => window.__bench.longTasks.filter((t) => t.at >= from), dragStart);
    const worst = tasks.reduce((m, t) => Math.max(m, t.ms), 0);
    console.log(`run ${run + 1}: ${cards} cards painted ${openMs.toFixed(0)} ms after the click; drag: worst task ${worst.toFixed(0)} ms`);
    figures.push({ openMs, cards, worstDragTaskMs: worst });
  }
  if (asJson) console.log(JSON.stringify({ cards: total, runs: figures }));
} finally {
  await browser.close();
  server.kill();
  rmSync(data, { recursive: true, force: true });
}
