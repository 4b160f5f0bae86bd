// A bounded memo of pure work done on a message text (splitting it into card blocks, finding the links to
// preview): a row scrolled back into view and mounted anew gets the answer without a Markdown parse.

/** Remembers `compute` for the `size` texts used last; `compute` must depend on its key alone. */
export function textMemo<T>(size: number, compute: (text: string) => T): (text: string) => T {
  // Least recently used first: a Map keeps insertion order, and a hit is moved to the end.
  const entries = new Map<string, T>();
  return (text) => {
    if (entries.has(text)) {
      const found = entries.get(text) as T;
      entries.delete(text);
      entries.set(text, found);
      return found;
    }
    const value = compute(text);
    entries.set(text, value);
    if (entries.size > size) entries.delete(entries.keys().next().value as string);
    return value;
  };
}
