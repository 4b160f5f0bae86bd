const BASE_MS = 500;
const CAP_MS = 30_000;

/** Randomised exponential back-off: spreads reconnecting clients after a server restart. */
export function backoffDelay(attempt: number, random: () => number = Math.random): number {
  const ceiling = Math.min(CAP_MS, BASE_MS * 2 ** Math.min(Math.max(attempt, 0), 30));
  return Math.floor(random() * ceiling);
}
