// The ":ro" being typed in the composer: what the emoji suggestions complete.

export interface ShortcodeQuery {
  q: string;
  /** Where the colon is. */
  at: number;
}

/** Two characters before offering anything: a lone ":" or ":)" is punctuation, not an emoji name. */
const NAME_RUN = /^[a-z0-9_+-]{2,}$/i;
const OPENER = /[\s([{<"'“‘]/u;

export function detectShortcode(text: string, caret: number): ShortcodeQuery | null {
  const before = text.slice(0, caret);
  const at = before.lastIndexOf(':');
  if (at < 0) return null;
  const typed = before.slice(at + 1);
  if (!NAME_RUN.test(typed)) return null;
  if (at > 0 && !OPENER.test(before[at - 1]!)) return null;
  return { q: typed.toLowerCase(), at };
}

/**
 * Replaces the typed ":ro" (and the rest of the name the caret sits in) with ":rocket:" and a space, leaving
 * out the space when whitespace already follows; the caret goes after it either way.
 */
export function applyShortcode(
  text: string,
  query: ShortcodeQuery,
  name: string,
): { text: string; caret: number } {
  let end = query.at + 1;
  while (end < text.length && /[a-z0-9_+-]/i.test(text[end]!)) end++;
  if (text[end] === ':') end++;
  const inserted = `:${name}:`;
  const space = /^\s/.test(text.slice(end)) ? '' : ' ';
  const next = text.slice(0, query.at) + inserted + space + text.slice(end);
  return { text: next, caret: query.at + inserted.length + 1 };
}
