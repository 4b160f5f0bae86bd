// Rendered bodies, kept so that a message drawn again (its row scrolled back into view and mounted anew,
// a timeline re-opened, the same text posted twice) does not go through Markdown and the sanitiser again.
// An entry answers only for the same text with the same handle tests and task namer: an edit is a new
// text and a changed member directory builds new tests, so neither can bring back HTML drawn before it.
import { renderMessageHtml, type HandleTest, type TaskTitle } from './renderMessageHtml';
import type { EmojiLookup } from './shortcodes';

/** Enough for every row a timeline keeps mounted around the view, many times over. */
export const BODY_HTML_CACHE_SIZE = 500;

interface Entry {
  html: string;
  isAgentHandle: HandleTest | undefined;
  taskTitle: TaskTitle | undefined;
  isKnownHandle: HandleTest | undefined;
  emoji: EmojiLookup | undefined;
}

// Least recently used first: a Map keeps insertion order, and a hit is moved to the end.
const entries = new Map<string, Entry>();

/** `renderMessageHtml` for one body text, reused while the text and the functions stay the same. */
export function bodyHtml(
  text: string,
  isAgentHandle?: HandleTest,
  taskTitle?: TaskTitle,
  isKnownHandle?: HandleTest,
  emoji?: EmojiLookup,
): string {
  const found = entries.get(text);
  if (found) {
    entries.delete(text);
    if (
      found.isAgentHandle === isAgentHandle &&
      found.taskTitle === taskTitle &&
      found.isKnownHandle === isKnownHandle &&
      found.emoji === emoji
    ) {
      entries.set(text, found);
      return found.html;
    }
  }
  const html = renderMessageHtml(text, isAgentHandle, taskTitle, isKnownHandle, emoji);
  entries.set(text, { html, isAgentHandle, taskTitle, isKnownHandle, emoji });
  if (entries.size > BODY_HTML_CACHE_SIZE) entries.delete(entries.keys().next().value as string);
  return html;
}
