import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodeFrame } from './wireReader';

// Frames recorded from the real server (scripts/capture-frames.mjs): one session received binary frames,
// another the JSON text of the same events. The reader must turn each binary frame into exactly the event
// the server wrote as JSON.
interface Pair {
  binary: string;
  json: string;
}

const recorded = JSON.parse(
  readFileSync(resolve(__dirname, 'fixtures/server-frames.json'), 'utf8'),
) as Pair[];

/** Frames the server's own suite keeps (name.bin with name.json beside it), when present. */
function serverSuiteFixtures(): Array<[string, Pair]> {
  const dir = resolve(__dirname, '../../tests/e2e/api/fixtures');
  if (!existsSync(dir)) return [];
  return readdirSync(dir)
    .filter((name) => name.endsWith('.bin') && existsSync(join(dir, name.replace(/\.bin$/, '.json'))))
    .map((name) => [
      name,
      {
        binary: readFileSync(join(dir, name)).toString('base64'),
        json: readFileSync(join(dir, name.replace(/\.bin$/, '.json')), 'utf8'),
      },
    ]);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** `value` restricted to the members present in `shape`, recursively through nested records. */
function project(value: unknown, shape: unknown): unknown {
  if (!isRecord(value) || !isRecord(shape)) return value;
  return Object.fromEntries(Object.keys(shape).map((key) => [key, project(value[key], shape[key])]));
}

const cases: Array<[string, Pair]> = [
  ...recorded.map((pair, i): [string, Pair] => [
    `${i} ${(JSON.parse(pair.json) as { type: string }).type}`,
    pair,
  ]),
  ...serverSuiteFixtures(),
];

describe('frames made by the server', () => {
  it('cover the hot event kinds', () => {
    const kinds = new Set(recorded.map((p) => (JSON.parse(p.json) as { type: string }).type));
    for (const kind of ['hello', 'message.new', 'typing', 'presence.update']) expect(kinds).toContain(kind);
  });

  it.each(cases)('%s decodes to the event the server wrote as JSON', (_name, pair) => {
    const decoded = decodeFrame(Buffer.from(pair.binary, 'base64'));
    const written = JSON.parse(pair.json) as Record<string, unknown>;
    // The JSON form may carry members the binary body has no field for (a message's pin state);
    // everything the reader produces must match, and every event member must be there.
    expect(decoded).toEqual(project(written, decoded));
    expect(Object.keys(decoded).sort()).toEqual(Object.keys(written).sort());
  });
});
