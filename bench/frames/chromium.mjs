// Runs the frame benchmark page in headless Chromium and prints its result as one JSON line.
//   node bench/frames/chromium.mjs URL
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(root, 'tests/e2e/package.json'))('playwright-core');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.goto(process.argv[2]);
  const result = await page.waitForFunction(() => window.__framesResult, null, { timeout: 120000 });
  console.log(JSON.stringify(await result.jsonValue()));
} finally {
  await browser.close();
}
