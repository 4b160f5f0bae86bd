// Builds the frame benchmark page into a folder: the client's binary frame reader bundled as one module,
// the page, and the sample frames (binary as base64, text as is).
//   node bench/frames/build.mjs OUT_DIR
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { messageNewFrames } from './sample.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const out = path.resolve(process.argv[2]);
mkdirSync(out, { recursive: true });

const { build } = await import(
  pathToFileURL(path.join(root, 'web/node_modules/vite/dist/node/index.js')).href
);
await build({
  configFile: false,
  logLevel: 'warn',
  publicDir: false,
  root: path.join(root, 'web'),
  resolve: { alias: { '@': path.join(root, 'web') } },
  build: {
    outDir: out,
    emptyOutDir: false,
    target: 'es2022',
    minify: true,
    lib: {
      entry: path.join(root, 'web/realtime/wireReader.ts'),
      formats: ['es'],
      fileName: () => 'wireReader.js',
    },
  },
});
const { binary, text } = messageNewFrames();
writeFileSync(
  path.join(out, 'frames.json'),
  JSON.stringify({ binary: binary.map((b) => Buffer.from(b).toString('base64')), text }),
);
for (const file of ['index.html', 'page.js']) copyFileSync(path.join(here, file), path.join(out, file));
