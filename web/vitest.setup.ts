// Each test starts from an empty page and clean storage so module state set by one case
// cannot leak into the next.
import { afterEach } from 'vitest';

afterEach(() => {
  window.localStorage.clear();
  window.sessionStorage.clear();
});
