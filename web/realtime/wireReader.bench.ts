// @vitest-environment node
// Decoding "message.new" frames with the binary reader against JSON.parse of the same events as text, in
// Node. Run with `npm run bench`; a benchmark, never part of the test run. `make bench` decodes the same
// sample frames inside WebKitGTK and Chromium pages (bench/frames).
import { bench, describe } from 'vitest';
import { messageNewFrames } from '../../bench/frames/sample.mjs';
import { decodeFrame } from './wireReader';

const { binary, text } = messageNewFrames(1000);

describe('message.new ×1000', () => {
  bench('WireReader (binary frames)', () => {
    for (const frame of binary) decodeFrame(frame);
  });
  bench('JSON.parse (text frames)', () => {
    for (const frame of text) JSON.parse(frame);
  });
});
