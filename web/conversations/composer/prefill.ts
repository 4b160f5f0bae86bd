/**
 * The draft after a prefill in append mode: a draft that already ends with the text stays as it is (a second
 * delivery adds nothing), a draft with other content gets the separator and the text, an empty one becomes the text.
 */
export function appendToDraft(draft: string, text: string, separator = ' '): string {
  const kept = draft.trimEnd();
  if (kept === '') return text;
  if (kept.endsWith(text)) return draft;
  return `${kept}${separator}${text}`;
}
