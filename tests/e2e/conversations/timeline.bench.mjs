// Timeline benchmark (a program, not a test): a conversation of 10,000 messages on a private loopback
// server; from a click on its sidebar entry to the first page of messages painted, long tasks while
// scrolling back through 2,000 messages, and the page's heap growth per 1,000 loaded messages, in Chromium.
//
//   node tests/e2e/conversations/timeline.bench.mjs [messages=10000] [scrollBack=2000] [runs=3] [--json]
//
// Needs build/bin/brindlow-server and web/dist (make build). Prints one line per figure; with --json a last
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
const total = Number(positional[0] ?? 10000);
const scrollBack = Number(positional[1] ?? 2000);
const runs = Number(positional[2] ?? 3);
// The server allows one account 300 messages a minute: the seeding is spread over enough posters.
const POSTS_PER_POSTER = 290;

const freePort = () =>
  new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const port = await freePort();
const data = mkdtempSync(path.join(tmpdir(), 'timeline-bench-'));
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
const { twoUsers, conversationsOf } = await import(path.join(here, 'harness.mjs'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});

try {
  const { a, b } = await twoUsers(browser);
  const general = (await conversationsOf(b.page)).find((c) => c.kind === 'channel');

  // Seeding from here with poster accounts A invites; B's page is closed so no browser has to keep up.
  const cookieOf = async (context) => (await context.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
  const ownerCookie = await cookieOf(a.context);
  await b.context.close();
  const api = async (cookie, p, body) => {
    const r = await fetch(`${process.env.BASE}/api${p}`, {
      method: 'POST',
      headers: {
        'content-type': 'application/json',
        ...(cookie ? { cookie } : {}),
        origin: process.env.BASE,
      },
      body: JSON.stringify(body),
    });
    if (!r.ok) throw new Error(`seeding ${p}: ${r.status} ${await r.text()}`);
    return r;
  };
  const posters = [];
  for (let i = 0; i < Math.ceil(total / POSTS_PER_POSTER); i += 1) {
    const email = `poster${i}-${port}@example.test`;
    const invite = await (await api(ownerCookie, '/auth/invite', { email })).json();
    const token = invite.inviteUrl.split('/').pop();
    const accepted = await api(null, '/auth/accept-invite', {
      token,
      email,
      password: 'correct horse 1',
      name: `Poster ${i}`,
      handle: `poster${i}x${port}`,
    });
    posters.push(accepted.headers.get('set-cookie').split(';')[0]);
  }
  const started = Date.now();
  let next = 0;
  const worker = async () => {
    while (next < total) {
      const n = (next += 1);
      await api(posters[n % posters.length], `/conversations/${general.id}/messages`, {
        bodyMd: `bench message ${n} with a little **markdown** and @someone`,
        clientMessageId: `m_bench${n}`,
      });
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));
  console.log(`seeded ${total} messages in ${Date.now() - started} ms`);

  const page = a.page;
  await page.addInitScript(() => {
    window.__bench = { firstPaint: null, longTasks: [] };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__bench.longTasks.push({ at: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
    const watch = new MutationObserver(() => {
      if (window.__bench.firstPaint === null && document.querySelector('.timeline .message')) {
        requestAnimationFrame(() => {
          window.__bench.firstPaint ??= performance.now();
        });
        watch.disconnect();
      }
    });
    document.addEventListener('DOMContentLoaded', () =>
      watch.observe(document.body, { childList: true, subtree: true }),
    );
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  };

  const loaded = () => page.evaluate(() => document.querySelectorAll('.timeline .message').length);
  const figures = [];
  for (let run = 0; run < runs; run += 1) {
    // Opening a conversation is timed inside the running client, the way a user meets it: from a click
    // on its sidebar entry on another screen to its first page painted. The client's own start-up is the
    // desktop row's business.
    await page.goto(`${process.env.BASE}/files`);
    await page.locator(`a[href="/c/${general.id}"]`).first().waitFor();
    // The first waitForFunction installs Playwright's helper script in the page: done here, outside the
    // timed window, so the figure is the client's alone.
    await page.waitForFunction(() => true);
    await page.evaluate((href) => {
      window.__bench.clickedAt = performance.now();
      document.querySelector(`a[href="${href}"]`).click();
    }, `/c/${general.id}`);
    await page.waitForFunction(() => window.__bench.firstPaint !== null);
    const firstPaintMs = await page.evaluate(() => window.__bench.firstPaint - window.__bench.clickedAt);

    const heapBefore = await heap();
    const seen = new Set();
    const scrollStart = await page.evaluate(() => performance.now());
    for (let i = 0; i < 5000 && seen.size < scrollBack; i += 1) {
      const ids = await page.$$eval('.timeline .message[data-message-id]', (els) =>
        els.map((e) => e.getAttribute('data-message-id')),
      );
      for (const id of ids) seen.add(id);
      await page.mouse.move(700, 400);
      await page.mouse.wheel(0, -600);
      await page.waitForTimeout(16);
    }
    const heapAfter = await heap();
    const tasks = await page.evaluate(
      (from) => window.__bench.longTasks.filter((t) => t.at >= from),
      scrollStart,
    );
    const worst = tasks.reduce((m, t) => Math.max(m, t.ms), 0);
    const perThousand = ((heapAfter - heapBefore) / Math.max(1, seen.size - 50)) * 1000;
    console.log(
      `run ${run + 1}: first page painted ${firstPaintMs.toFixed(0)} ms after the click; scrolled back through ${seen.size} messages: ${tasks.length} long tasks, ${tasks.filter((t) => t.ms > 50).length} over 50 ms, worst ${worst.toFixed(0)} ms (rows in the DOM: ${await loaded()}); JS heap ${(heapBefore / 1048576).toFixed(1)} → ${(heapAfter / 1048576).toFixed(1)} MiB, about ${(perThousand / 1048576).toFixed(2)} MiB per 1,000 loaded messages`,
    );
    figures.push({
      firstPaintMs,
      scrolledBack: seen.size,
      longTasks: tasks.length,
      worstTaskMs: worst,
      heapMiBPerThousand: perThousand / 1048576,
    });
  }
  if (asJson) console.log(JSON.stringify({ messages: total, scrollBack, runs: figures }));
} finally {
  await browser.close();
  server.kill();
  rmSync(data, { recursive: true, force: true });
}
