// The committed binary frames decode, with a real Protocol Buffers decoder, to the JSON beside them.
// The web client's hand-written reader is tested against the same files.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { decodeFrame } from './wire.mjs';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');

test('every fixture frame decodes to its expected event', () => {
  const names = readdirSync(dir).filter((f) => f.endsWith('.bin'));
  assert.ok(names.length >= 8, `only ${names.length} fixtures`);
  for (const name of names) {
    const bytes = readFileSync(path.join(dir, name));
    const expected = JSON.parse(readFileSync(path.join(dir, name.replace(/\.bin$/, '.json')), 'utf8'));
    assert.deepEqual(decodeFrame(bytes), expected, name);
  }
});
