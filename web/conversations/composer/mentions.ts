// The "@" being typed in the composer and the members it may name.
import type { DirectoryEntry } from '@/realtime/uiStore';
import { normalizeHandle } from '@/conversations/render';

export interface MentionQuery {
  q: string;
  at: number;
}

const HANDLE_CHAR = /[\p{L}\p{N}\p{M}._-]/u;
const HANDLE_RUN = /^[\p{L}\p{N}\p{M}._-]*$/u;
/** What may stand right before an "@" that starts a mention. */
const OPENER = /[\s([{<"'“‘]/u;

export function detectMention(text: string, caret: number): MentionQuery | null {
  const before = text.slice(0, caret);
  const at = before.lastIndexOf('@');
  if (at < 0) return null;
  const typed = before.slice(at + 1);
  if (!HANDLE_RUN.test(typed)) return null;
  if (at > 0 && !OPENER.test(before[at - 1])) return null;
  return { q: normalizeHandle(typed), at };
}

export interface MentionCandidate {
  memberId: string;
  handle: string;
  name: string;
  kind: 'human' | 'agent' | 'special';
}

export const EVERYONE_ID = '__everyone__';
export const MENTION_MENU_LIMIT = 9;

export function mentionCandidates(
  q: string,
  directory: readonly DirectoryEntry[],
  everyoneName: string,
): MentionCandidate[] {
  const all: MentionCandidate[] = [
    { memberId: EVERYONE_ID, handle: 'everyone', name: everyoneName, kind: 'special' },
  ];
  for (const entry of directory) {
    if (!entry.handle) continue;
    all.push({
      memberId: entry.memberId,
      handle: entry.handle,
      name: entry.name || entry.handle,
      kind: entry.kind === 'agent' ? 'agent' : 'human',
    });
  }
  return all.filter((c) => normalizeHandle(c.handle).startsWith(q)).slice(0, MENTION_MENU_LIMIT);
}

/** The row to select: the member picked last when offered, else the first. */
export function selectedMentionIndex(
  candidates: readonly MentionCandidate[],
  lastPicked: string | null,
): number {
  const at = lastPicked === null ? -1 : candidates.findIndex((c) => c.memberId === lastPicked);
  return at < 0 ? 0 : at;
}

/**
 * Replaces the "@" and the whole run of handle characters after it with "@handle ", leaving out the space
 * when whitespace already follows. Returns the new text and where the caret goes.
 */
export function applyMention(
  text: string,
  query: MentionQuery,
  handle: string,
): { text: string; caret: number } {
  let end = query.at + 1;
  while (end < text.length) {
    const char = String.fromCodePoint(text.codePointAt(end) ?? 0);
    if (!HANDLE_CHAR.test(char)) break;
    end += char.length;
  }
  const rest = text.slice(end);
  const inserted = `@${handle}${/^\s/.test(rest) ? '' : ' '}`;
  const caret = query.at + inserted.length;
  return { text: text.slice(0, query.at) + inserted + rest, caret: /^\s/.test(rest) ? caret + 1 : caret };
}
