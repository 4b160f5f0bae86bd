// Event cursors: two unsigned 64-bit decimal numbers joined by "-", ordered numerically.

const PART = /^(?:0|[1-9][0-9]{0,19})$/;
const U64_MAX = 18446744073709551615n;

function parts(text: string): [bigint, bigint] | null {
  const dash = text.indexOf('-');
  if (dash < 0) return null;
  const a = text.slice(0, dash);
  const b = text.slice(dash + 1);
  if (!PART.test(a) || !PART.test(b)) return null;
  const first = BigInt(a);
  const second = BigInt(b);
  return first <= U64_MAX && second <= U64_MAX ? [first, second] : null;
}

export function isCursor(value: unknown): value is string {
  return typeof value === 'string' && parts(value) !== null;
}

/** Negative when a is older than b, zero when equal, positive when newer. Both must be cursors. */
export function compareCursors(a: string, b: string): number {
  const [a1, a2] = parts(a)!;
  const [b1, b2] = parts(b)!;
  if (a1 !== b1) return a1 < b1 ? -1 : 1;
  if (a2 !== b2) return a2 < b2 ? -1 : 1;
  return 0;
}
