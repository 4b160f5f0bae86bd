// Unsent text per conversation or thread, kept in local storage so it survives navigation and reloads.
// Sign-out clears every entry under the same prefix; drafts left untouched for a month go at start.
// Typing writes through `DraftWriter`, which batches keystrokes into one write and flushes before the
// page goes away.
import { readJson, removeStorage, writeStorage } from '@/ui/storage';

export const DRAFT_KEY_PREFIX = 'bw:draft:';
/** Longer texts are not stored; the entry keeps what it held before. */
export const DRAFT_MAX_CHARS = 100_000;
/** A draft nobody touched for this long is dropped at start. */
export const DRAFT_MAX_AGE_MS = 30 * 24 * 60 * 60 * 1000;
/** Keystrokes closer together than this make one write. */
export const DRAFT_WRITE_DELAY_MS = 300;

export function threadDraftScope(rootId: string): string {
  return `thread:${rootId}`;
}

interface StoredDraft {
  body?: unknown;
  /** When it was last written (ms since the epoch); absent in drafts stored before it was kept. */
  at?: unknown;
}

export const DraftStore = {
  read(scope: string): string {
    const pending = DraftWriter.pending(scope);
    if (pending !== undefined) return pending;
    const stored = readJson<StoredDraft>(DRAFT_KEY_PREFIX + scope);
    const body = stored && typeof stored === 'object' ? stored.body : undefined;
    return typeof body === 'string' ? body : '';
  },

  write(scope: string, text: string, now = Date.now()): void {
    DraftWriter.forget(scope);
    if (text === '') {
      removeStorage(DRAFT_KEY_PREFIX + scope);
      return;
    }
    if ([...text].length > DRAFT_MAX_CHARS) return;
    writeStorage(DRAFT_KEY_PREFIX + scope, JSON.stringify({ body: text, at: now }));
  },

  clear(scope: string): void {
    DraftWriter.forget(scope);
    removeStorage(DRAFT_KEY_PREFIX + scope);
  },

  /** Drops drafts older than the limit; one without a time gets one now, so it goes a month later. */
  prune(now = Date.now()): void {
    let keys: string[];
    try {
      keys = Object.keys(window.localStorage).filter((k) => k.startsWith(DRAFT_KEY_PREFIX));
    } catch {
      return;
    }
    for (const key of keys) {
      const stored = readJson<StoredDraft>(key);
      const body = stored && typeof stored === 'object' ? stored.body : undefined;
      const at = stored && typeof stored === 'object' ? stored.at : undefined;
      if (typeof body !== 'string' || body === '') removeStorage(key);
      else if (typeof at !== 'number') writeStorage(key, JSON.stringify({ body, at: now }));
      else if (now - at > DRAFT_MAX_AGE_MS) removeStorage(key);
    }
  },
};

/** Texts typed but not written yet, by scope. */
const unwritten = new Map<string, string>();
let timer: ReturnType<typeof setTimeout> | null = null;
let pruned = false;

export const DraftWriter = {
  /** Stores the text after a short pause in typing (or at the next flush). */
  write(scope: string, text: string): void {
    unwritten.set(scope, text);
    if (timer === null) timer = setTimeout(() => DraftWriter.flush(), DRAFT_WRITE_DELAY_MS);
  },

  pending(scope: string): string | undefined {
    return unwritten.get(scope);
  },

  forget(scope: string): void {
    unwritten.delete(scope);
  },

  flush(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const batch = [...unwritten];
    unwritten.clear();
    for (const [scope, text] of batch) DraftStore.write(scope, text);
  },

  /** Once per page: old drafts go, and whatever is typed is written before the page is hidden or left. */
  start(): void {
    if (pruned) return;
    pruned = true;
    DraftStore.prune();
    const flush = () => DraftWriter.flush();
    window.addEventListener('pagehide', flush);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') flush();
    });
  },
};
