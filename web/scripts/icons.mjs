#!/usr/bin/env node
// Renders the PNG and ICO icons in public/, and the desktop program's in packaging/icons/, from their SVG
// sources with Chromium (the same browser the end-to-end suites use) and ImageMagick for the ICO container.
// The results are committed, so the build never needs either; run this after changing a logo SVG.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const pub = join(web, 'public');
const require = createRequire(join(web, '../tests/e2e/package.json'));
const { chromium } = require('playwright-core');

const targets = [
  ['favicon.svg', 16, 16, 'favicon-16.png', true],
  ['favicon.svg', 32, 32, 'favicon-32.png', true],
  ['favicon.svg', 192, 192, 'favicon-192.png', true],
  ['favicon.svg', 512, 512, 'favicon-512.png', true],
  ['apple-touch-icon.svg', 180, 180, 'apple-touch-icon.png', false],
  ['logo-mark-sm.svg', 32, 32, 'favicon-ico-32.png', true],
  ['og-cover.svg', 1200, 630, 'og-cover.png', false],
  // The desktop program's icons in the hicolor theme, installed by its Debian package.
  ...[16, 24, 32, 48, 64, 128, 256, 512].map((size) => [
    'favicon.svg',
    size,
    size,
    `../../packaging/icons/${size}x${size}.png`,
    true,
  ]),
];

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  for (const [source, width, height, out, transparent] of targets) {
    const svg = readFileSync(join(pub, source), 'utf8');
    await page.setViewportSize({ width, height });
    const uri = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
    await page.setContent(
      `<html><body style="margin:0;background:transparent"><img src="${uri}" width="${width}" height="${height}" style="display:block"></body></html>`,
    );
    await page.locator('img').screenshot({ path: join(pub, out), omitBackground: transparent });
    console.log(`${out} ${width}x${height}`);
  }
} finally {
  await browser.close();
}
execFileSync('convert', [join(pub, 'favicon-ico-32.png'), join(pub, 'favicon.ico')]);
execFileSync('rm', [join(pub, 'favicon-ico-32.png')]);
console.log('favicon.ico 32x32');
