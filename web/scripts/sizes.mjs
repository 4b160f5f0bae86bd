#!/usr/bin/env node
// Prints the decoded and Brotli-compressed size of every file of the built client (web/dist), grouped by
// kind, and checks the whole stays within the budget the desktop shell embeds.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist');
const BUDGET = 1.3 * 1024 * 1024;

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

function kind(path) {
  if (/\/assets\/vendor-.*\.js$/.test(path)) return 'library chunk';
  if (/\/assets\/(ar|de|es|fil|fr|hi|id|ja|ko|ms|pl|pt|ru|th|tr|uk|vi|zh-CN|zh-TW)-[\w-]+\.js$/.test(path))
    return 'locale chunk';
  if (path.endsWith('.js')) return 'script chunk';
  if (path.endsWith('.css')) return 'style sheet';
  if (path.endsWith('.woff2')) return 'font';
  if (/\.(png|ico|svg)$/.test(path) || path.endsWith('.webmanifest')) return 'icon or image';
  if (path.endsWith('.html')) return 'page';
  return 'web-site file';
}

const rows = walk(dist).map((path) => {
  const data = readFileSync(path);
  const compressed = brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  return { file: '/' + relative(dist, path), kind: kind(path), decoded: data.length, compressed };
});
rows.sort((a, b) => a.kind.localeCompare(b.kind) || b.compressed - a.compressed);

const kb = (n) => (n / 1024).toFixed(1).padStart(8);
let current = '';
for (const row of rows) {
  if (row.kind !== current) {
    current = row.kind;
    console.log(`\n${current}`);
  }
  console.log(`  ${row.file.padEnd(58)} ${kb(row.decoded)} KiB decoded ${kb(row.compressed)} KiB brotli`);
}
const total = rows.reduce(
  (sum, r) => ({ decoded: sum.decoded + r.decoded, compressed: sum.compressed + r.compressed }),
  {
    decoded: 0,
    compressed: 0,
  },
);
console.log(
  `\n${rows.length} files: ${kb(total.decoded)} KiB decoded ${kb(total.compressed)} KiB brotli (budget ${kb(BUDGET)} KiB)`,
);
if (total.compressed > BUDGET) {
  console.error('over budget');
  process.exit(1);
}
