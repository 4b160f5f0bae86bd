// A message body, written by any member or bot, becomes HTML in five steps: Markdown, mentions, id chips,
// emoji shortcodes, and sanitising last so that nothing the earlier steps did can open a hole.
import { isWholeId, replaceIds } from './chips';
import { markdownToHtml } from './markdown';
import { findMentions, isBroadcast, resolveHandle } from './mentions';
import { sanitizeBodyHtml } from './sanitize';
import { replaceShortcodes, type EmojiLookup } from './shortcodes';

export type HandleTest = (normalizedHandle: string) => boolean;
export type TaskTitle = (taskId: string) => string | null | undefined;

const TAG_SPLIT = /(<[^>]*>)/;

function mentionSpan(written: string, handle: string, isAgent: HandleTest, isKnown: HandleTest): string {
  const winner = resolveHandle(handle, isKnown);
  const kind =
    winner === null
      ? 'mention'
      : isBroadcast(winner)
        ? 'mention everyone'
        : isAgent(winner)
          ? 'mention agent'
          : 'mention';
  if (winner === null || winner === handle) return `<span class="${kind}">@${written}</span>`;
  // A particle glued to the name ("@봇님") is written after the span, so only the name is highlighted.
  const cut = [...handle].length - [...winner].length;
  const chars = [...written];
  const name = chars.slice(0, chars.length - cut).join('');
  const particle = chars.slice(chars.length - cut).join('');
  return `<span class="${kind}">@${name}</span>${particle}`;
}

function markMentions(text: string, isAgent: HandleTest, isKnown: HandleTest): string {
  const found = findMentions(text, true);
  if (found.length === 0) return text;
  let out = '';
  let at = 0;
  for (const m of found) {
    const end = m.index + 1 + m.written.length;
    out += text.slice(at, m.index) + mentionSpan(m.written, m.handle, isAgent, isKnown);
    at = end;
  }
  return out + text.slice(at);
}

function mapTextRuns(html: string, fn: (text: string, parts: string[], i: number) => string): string {
  const parts = html.split(TAG_SPLIT);
  for (let i = 0; i < parts.length; i += 2) parts[i] = fn(parts[i]!, parts, i);
  return parts.join('');
}

function addChips(html: string, taskTitle: TaskTitle | undefined): string {
  let linkDepth = 0;
  const parts = html.split(TAG_SPLIT);
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i]!;
    if (i % 2 === 1) {
      if (/^<a[\s>]/i.test(part)) linkDepth++;
      else if (/^<\/a>/i.test(part)) linkDepth = Math.max(0, linkDepth - 1);
      continue;
    }
    if (linkDepth > 0 || part === '') continue;
    // Inline code holding nothing but an id becomes the chip alone, without the code styling.
    if (parts[i - 1] === '<code>' && parts[i + 1] === '</code>' && isWholeId(part)) {
      parts[i - 1] = '';
      parts[i + 1] = '';
    }
    parts[i] = replaceIds(part, taskTitle);
  }
  return parts.join('');
}

/** Shortcodes become emoji in text, but code shows exactly what was typed. */
function addEmoji(html: string, lookup: EmojiLookup): string {
  let codeDepth = 0;
  const parts = html.split(TAG_SPLIT);
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i]!;
    if (i % 2 === 1) {
      if (/^<(code|pre)[\s>]/i.test(part)) codeDepth++;
      else if (/^<\/(code|pre)>/i.test(part)) codeDepth = Math.max(0, codeDepth - 1);
      continue;
    }
    if (codeDepth === 0 && part.includes(':')) parts[i] = replaceShortcodes(part, lookup);
  }
  return parts.join('');
}

const nobody: HandleTest = () => false;

/**
 * Safe HTML for a message body. `isAgentHandle` and `isKnownHandle` take normalised handles; `taskTitle`
 * names a task for its chip. Without them every mention is a plain (or broadcast) mention and task chips
 * read "task card". `emoji` turns known shortcodes into emoji; without it they stay as written.
 */
export function renderMessageHtml(
  bodyMd: string,
  isAgentHandle: HandleTest = nobody,
  taskTitle?: TaskTitle,
  isKnownHandle: HandleTest = nobody,
  emoji?: EmojiLookup,
): string {
  const markdown = markdownToHtml(bodyMd);
  const mentioned = mapTextRuns(markdown, (text) => markMentions(text, isAgentHandle, isKnownHandle));
  const chipped = addChips(mentioned, taskTitle);
  return sanitizeBodyHtml(emoji ? addEmoji(chipped, emoji) : chipped);
}
