// Each test starts from an empty page and clean storage so module state set by one case
// cannot leak into the next.
import { afterEach } from 'vitest';

afterEach(() => {
  // Tests that run in node (no page) have no storage to clear.
  if (typeof window === 'undefined') return;
  window.localStorage.clear();
  window.sessionStorage.clear();
});
