import { describe, expect, it } from 'vitest';
import { SseLineParser } from './sseParser';

const STREAM =
  '\uFEFF: comment\r\n' +
  'data: {"type":"hello"}\r\n\r\n' +
  'event: ignored\ndata:no-space\ndata:  two spaces\n\n' +
  'data\rdata: é👋 multi-byte\r\r' +
  'id: 5\n\n' + // no data: nothing dispatched
  'data: {"type":"bye","code":4401}\n\n' +
  'data: unterminated';

const EXPECTED = [
  '{"type":"hello"}',
  'no-space\n two spaces',
  '\né👋 multi-byte',
  '{"type":"bye","code":4401}',
];

function feed(chunks: Uint8Array[]): string[] {
  const out: string[] = [];
  const parser = new SseLineParser((data) => out.push(data));
  for (const chunk of chunks) parser.pushBytes(chunk);
  return out;
}

describe('SseLineParser', () => {
  const bytes = new TextEncoder().encode(STREAM);

  it('dispatches data blocks from one chunk', () => {
    expect(feed([bytes])).toEqual(EXPECTED);
  });

  it('gives the same result when the bytes are split at any position', () => {
    for (let at = 0; at <= bytes.length; at++) {
      expect(feed([bytes.subarray(0, at), bytes.subarray(at)]), `split at ${at}`).toEqual(EXPECTED);
    }
  });

  it('gives the same result when fed one byte at a time', () => {
    expect(feed([...bytes].map((b) => Uint8Array.of(b)))).toEqual(EXPECTED);
  });

  it('drops a byte-order mark only at the very start', () => {
    const out: string[] = [];
    const parser = new SseLineParser((data) => out.push(data));
    parser.pushText('\uFEFFdata: a\n\n');
    parser.pushText('data: \uFEFFb\n\n');
    expect(out).toEqual(['a', '\uFEFFb']);
  });
});
