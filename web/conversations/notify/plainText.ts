// Markdown reduced to the plain line an OS notification shows. The steps run in this order on purpose:
// fences go with their line break, images are read before links, and whitespace is collapsed last.

const WORD = String.raw`[\p{L}\p{N}_]`;

const FENCE = /```[^\n]*(?:\n|$)/g;
const TAG = /<[^>]*>/g;
const IMAGE = /!\[([^\]]*)\]\([^)]*\)/g;
const LINK = /\[([^\]]*)\]\([^)]*\)/g;
const INLINE_CODE = /`([^`\n]*)`/g;
const HEADING = /^ {0,3}#{1,6}\s+/;
const QUOTE = /^\s*> ?/;
const LIST = /^\s*(?:[-*+]|\d+\.)\s+/;
const STRONG_STARS = /\*\*([^\n]+?)\*\*/g;
const STRONG_UNDERSCORES = new RegExp(String.raw`(?<!${WORD})__([^\n]+?)__(?!${WORD})`, 'gu');
const STRIKE = /~~([^\n]+?)~~/g;
const EMPHASIS_STAR = /\*([^*\n]+)\*/g;
const EMPHASIS_UNDERSCORE = new RegExp(String.raw`(?<!${WORD})_([^_\n]+)_(?!${WORD})`, 'gu');

export function notificationPlainText(markdown: string): string {
  let text = markdown.replace(FENCE, '');
  text = text.replace(TAG, '');
  text = text.replace(IMAGE, '$1').replace(LINK, '$1');
  text = text.replace(INLINE_CODE, '$1');
  text = text
    .split('\n')
    .map((line) => line.replace(HEADING, '').replace(QUOTE, '').replace(LIST, ''))
    .join('\n');
  text = text
    .replace(STRONG_STARS, '$1')
    .replace(STRONG_UNDERSCORES, '$1')
    .replace(STRIKE, '$1')
    .replace(EMPHASIS_STAR, '$1')
    .replace(EMPHASIS_UNDERSCORE, '$1');
  return text.replace(/\s+/g, ' ').trim();
}
