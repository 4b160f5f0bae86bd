// The toolbar's and shortcuts' edits of the composer text: each takes the text and selection and returns
// the new text and the selection to set, so the box can apply it in one step.

export interface TextEdit {
  text: string;
  start: number;
  end: number;
}

export type FormatAction = 'bold' | 'italic' | 'code' | 'list' | 'link';

const WRAP_MARKERS = { bold: '**', italic: '*', code: '`' } as const;
const PLACEHOLDER = 'text';

/** Surrounds the selection (or the word "text") with the marker and selects the inner text. */
export function wrapSelection(value: TextEdit, marker: string): TextEdit {
  const inner = value.start === value.end ? PLACEHOLDER : value.text.slice(value.start, value.end);
  const text = value.text.slice(0, value.start) + marker + inner + marker + value.text.slice(value.end);
  const start = value.start + marker.length;
  return { text, start, end: start + inner.length };
}

/** Prefixes every touched line with "- " unless it already has it. */
export function prefixLines(value: TextEdit, prefix = '- '): TextEdit {
  const first = value.text.lastIndexOf('\n', value.start - 1) + 1;
  const newline = value.text.indexOf('\n', value.end);
  const last = newline < 0 ? value.text.length : newline;
  const lines = value.text.slice(first, last).split('\n');
  let added = 0;
  let firstAdded = 0;
  const changed = lines.map((line, i) => {
    if (line.startsWith(prefix)) return line;
    added += prefix.length;
    if (i === 0) firstAdded = prefix.length;
    return prefix + line;
  });
  const text = value.text.slice(0, first) + changed.join('\n') + value.text.slice(last);
  return { text, start: value.start + firstAdded, end: value.end + added };
}

/** "[selection](url)" with "url" selected. */
export function insertLink(value: TextEdit): TextEdit {
  const label = value.start === value.end ? PLACEHOLDER : value.text.slice(value.start, value.end);
  const before = `${value.text.slice(0, value.start)}[${label}](`;
  const text = `${before}url)${value.text.slice(value.end)}`;
  return { text, start: before.length, end: before.length + 3 };
}

/** Replaces the selection by the text and puts the caret after it. */
export function insertText(value: TextEdit, inserted: string): TextEdit {
  const text = value.text.slice(0, value.start) + inserted + value.text.slice(value.end);
  const caret = value.start + inserted.length;
  return { text, start: caret, end: caret };
}

export function applyFormat(value: TextEdit, action: FormatAction): TextEdit {
  if (action === 'list') return prefixLines(value);
  if (action === 'link') return insertLink(value);
  return wrapSelection(value, WRAP_MARKERS[action]);
}
