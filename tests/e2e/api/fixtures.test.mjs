// The committed binary frames decode, with a real Protocol Buffers decoder, to the JSON text frame the
// server sent for the same event (both recorded by make-fixtures.mjs). The web client's hand-written
// reader is tested against the same files.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { decodeFrame } from './wire.mjs';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');

// Members the JSON form carries and the binary body has no field for; nothing else may differ.
const jsonOnly = { message: ['pinnedAt', 'pinnedBy'] };

function withoutJsonOnly(event) {
  const copy = structuredClone(event);
  for (const [parent, keys] of Object.entries(jsonOnly)) for (const key of keys) if (copy[parent]) delete copy[parent][key];
  return copy;
}

test('every fixture frame decodes to the event the server wrote as JSON', () => {
  const names = readdirSync(dir).filter((f) => f.endsWith('.bin'));
  assert.ok(names.length >= 8, `only ${names.length} fixtures`);
  const failures = [];
  for (const name of names) {
    const bytes = readFileSync(path.join(dir, name));
    const written = JSON.parse(readFileSync(path.join(dir, name.replace(/\.bin$/, '.json')), 'utf8'));
    try {
      assert.deepEqual(decodeFrame(bytes), withoutJsonOnly(written), name);
    } catch (e) {
      failures.push(e.message);
    }
  }
  assert.deepEqual(failures, []);
});
