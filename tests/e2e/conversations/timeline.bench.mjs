// Timeline benchmark (a program, not a test): a conversation of 10,000 messages on a private loopback
// server; from navigation to the first page of messages painted, long tasks while scrolling back through
// 2,000 messages, and the page's heap growth per 1,000 loaded messages, in Chromium.
//
//   node tests/e2e/conversations/timeline.bench.mjs [messages=10000] [scrollBack=2000]
//
// Needs build/bin/brindlow-server and web/dist (make build). Prints one line per figure.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const total = Number(process.argv[2] ?? 10000);
const scrollBack = Number(process.argv[3] ?? 2000);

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

  // Seeding from here with B's session; B's page is closed so no browser has to keep up with the flood.
  const cookie = (await b.context.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
  await b.context.close();
  const started = Date.now();
  let next = 0;
  const worker = async () => {
    while (next < total) {
      const n = (next += 1);
      const r = await fetch(`${process.env.BASE}/api/conversations/${general.id}/messages`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', cookie, origin: process.env.BASE },
        body: JSON.stringify({
          bodyMd: `bench message ${n} with a little **markdown** and @someone`,
          clientMessageId: `m_bench${n}`,
        }),
      });
      if (!r.ok) throw new Error(`seeding: ${r.status} ${await r.text()}`);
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

  const paints = [];
  for (let run = 0; run < 3; run += 1) {
    await page.goto(`${process.env.BASE}/c/${general.id}`);
    await page.waitForFunction(() => window.__bench.firstPaint !== null);
    paints.push(await page.evaluate(() => window.__bench.firstPaint));
  }
  console.log(
    `navigation to first page painted: ${paints.map((p) => p.toFixed(0)).join(', ')} ms (3 cold loads)`,
  );

  const loaded = () => page.evaluate(() => document.querySelectorAll('.timeline .message').length);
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
  console.log(
    `scrolled back through ${seen.size} messages: ${tasks.length} long tasks, ${tasks.filter((t) => t.ms > 50).length} over 50 ms, worst ${worst.toFixed(0)} ms (rows in the DOM: ${await loaded()})`,
  );
  const perThousand = ((heapAfter - heapBefore) / Math.max(1, seen.size - 50)) * 1000;
  console.log(
    `JS heap ${(heapBefore / 1048576).toFixed(1)} → ${(heapAfter / 1048576).toFixed(1)} MiB; about ${(perThousand / 1048576).toFixed(2)} MiB per 1,000 loaded messages`,
  );
} finally {
  await browser.close();
  server.kill();
  rmSync(data, { recursive: true, force: true });
}
