// Unsent text per conversation or thread, kept in local storage so it survives navigation and reloads.
// Sign-out clears every entry under the same prefix.
import { readJson, removeStorage, writeStorage } from '@/ui/storage';

export const DRAFT_KEY_PREFIX = 'bw:draft:';
/** Longer texts are not stored; the entry keeps what it held before. */
export const DRAFT_MAX_CHARS = 100_000;

export function threadDraftScope(rootId: string): string {
  return `thread:${rootId}`;
}

export const DraftStore = {
  read(scope: string): string {
    const stored = readJson<{ body?: unknown }>(DRAFT_KEY_PREFIX + scope);
    const body = stored && typeof stored === 'object' ? stored.body : undefined;
    return typeof body === 'string' ? body : '';
  },

  write(scope: string, text: string): void {
    if (text === '') {
      removeStorage(DRAFT_KEY_PREFIX + scope);
      return;
    }
    if ([...text].length > DRAFT_MAX_CHARS) return;
    writeStorage(DRAFT_KEY_PREFIX + scope, JSON.stringify({ body: text }));
  },

  clear(scope: string): void {
    removeStorage(DRAFT_KEY_PREFIX + scope);
  },
};
