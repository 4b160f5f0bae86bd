// The frame benchmark inside a page: decodes every binary frame with the client's reader and parses every
// text frame with JSON.parse, in alternating rounds, and leaves the medians in window.__framesResult.
import { decodeFrame } from "./wireReader.js";

const ROUNDS = 30;
// WebKit's clock is coarse (about a millisecond); each timed round decodes the sample this many times.
const PASSES = 10;
const data = await (await fetch("./frames.json")).json();
const binary = data.binary.map((b64) =>
  Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)),
);
const text = data.text;
const textBytes = text.reduce(
  (n, t) => n + new TextEncoder().encode(t).length,
  0,
);
const binaryBytes = binary.reduce((n, b) => n + b.length, 0);

const time = (work) => {
  const start = performance.now();
  work();
  return performance.now() - start;
};
const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Warm both paths up so the figures are the optimised code's.
for (let i = 0; i < 5; i++) {
  for (const frame of binary) decodeFrame(frame);
  for (const frame of text) JSON.parse(frame);
}
const decodeMs = [];
const parseMs = [];
for (let i = 0; i < ROUNDS; i++) {
  decodeMs.push(
    time(() => {
      for (let p = 0; p < PASSES; p++)
        for (const frame of binary) decodeFrame(frame);
    }),
  );
  parseMs.push(
    time(() => {
      for (let p = 0; p < PASSES; p++)
        for (const frame of text) JSON.parse(frame);
    }),
  );
  await new Promise((r) => setTimeout(r, 0));
}
window.__framesResult = {
  frames: binary.length * PASSES,
  decodeMs: median(decodeMs),
  parseMs: median(parseMs),
  binaryBytes,
  textBytes,
};
document.body.textContent = JSON.stringify(window.__framesResult);
