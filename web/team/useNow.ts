import { useState } from 'react';

/** The time the component first drew; lists of expiries and statuses are judged against it. */
export function useNow(): number {
  const [now] = useState(() => Date.now());
  return now;
}
