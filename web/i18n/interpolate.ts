export type Params = Record<string, unknown>;

const PLACEHOLDER = /\{([A-Za-z]+)\}/g;

/** Replaces "{name}" where params has a non-null value for name; anything else stays visible as written. */
export function interpolate(text: string, params?: Params | null): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = params[name];
    return value === undefined || value === null ? whole : String(value);
  });
}

/** Splits a text at its placeholders so callers can put screen elements in their place. */
export function splitPlaceholders(text: string): Array<{ text: string } | { name: string }> {
  const parts: Array<{ text: string } | { name: string }> = [];
  let last = 0;
  for (const m of text.matchAll(PLACEHOLDER)) {
    const at = m.index ?? 0;
    if (at > last) parts.push({ text: text.slice(last, at) });
    parts.push({ name: m[1] });
    last = at + m[0].length;
  }
  if (last < text.length) parts.push({ text: text.slice(last) });
  return parts;
}
