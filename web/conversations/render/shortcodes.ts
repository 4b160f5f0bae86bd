// Emoji shortcodes (":rocket:") as people type them in other chat programs. The table comes from the
// emoji data package in its own chunk, loaded the first time a body or the composer needs it, so the app's
// first load does not carry it. The stored text keeps the shortcode; it becomes the emoji only when shown.

/** Shortcode name (without colons) → emoji, or undefined for a name that is not one. */
export type EmojiLookup = (name: string) => string | undefined;

export interface ShortcodeTable {
  lookup: EmojiLookup;
  /** Every name with its emoji, sorted by name, for completion. */
  entries: ReadonlyArray<readonly [name: string, emoji: string]>;
}

/** A shortcode as written in text: letters, digits, "_", "+" and "-" between two colons. */
export const SHORTCODE = /:([a-z0-9_+-]+):/gi;
const ANY_SHORTCODE = /:[a-z0-9_+-]+:/i;

export function mayHoldShortcode(text: string): boolean {
  return ANY_SHORTCODE.test(text);
}

const VARIATION_EMOJI = '\uFE0F';
const KEYCAP = 0x20e3;

/**
 * The data names emoji by code points with the emoji variation selector left out. A lone symbol that is
 * drawn as text by default ("❤", "☺") gets the selector back so it shows as the emoji, as do keycaps.
 */
export function emojiFromHexcode(hexcode: string): string {
  const points = hexcode.split('-').map((h) => parseInt(h, 16));
  if (points.some((p) => !Number.isFinite(p))) return '';
  if (points.length === 2 && points[1] === KEYCAP) {
    return String.fromCodePoint(points[0]!) + VARIATION_EMOJI + String.fromCodePoint(KEYCAP);
  }
  const text = String.fromCodePoint(...points);
  if (points.length === 1 && !/\p{Emoji_Presentation}/u.test(text)) return text + VARIATION_EMOJI;
  return text;
}

/** Builds the table from the data's hexcode → name(s) map. */
export function buildShortcodeTable(data: Record<string, string | string[]>): ShortcodeTable {
  const byName = new Map<string, string>();
  for (const [hexcode, names] of Object.entries(data)) {
    const emoji = emojiFromHexcode(hexcode);
    if (!emoji) continue;
    for (const name of Array.isArray(names) ? names : [names]) {
      if (!byName.has(name)) byName.set(name, emoji);
    }
  }
  const entries = [...byName.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return { lookup: (name) => byName.get(name.toLowerCase()), entries };
}

/** Replaces the known shortcodes in plain text; unknown ones stay as written. */
export function replaceShortcodes(text: string, lookup: EmojiLookup): string {
  return text.replace(SHORTCODE, (whole, name: string) => lookup(name) ?? whole);
}

/**
 * Up to `limit` shortcodes for what was typed after a colon: names starting with it first, then names
 * holding it after a "_" (":heart" offers "heart", "heart_eyes", then "broken_heart").
 */
export function shortcodeMatches(table: ShortcodeTable, typed: string, limit = 8) {
  const q = typed.toLowerCase();
  const starts: Array<readonly [string, string]> = [];
  const inside: Array<readonly [string, string]> = [];
  for (const entry of table.entries) {
    if (entry[0].startsWith(q)) starts.push(entry);
    else if (inside.length < limit && entry[0].includes(`_${q}`)) inside.push(entry);
    if (starts.length >= limit) break;
  }
  return [...starts, ...inside].slice(0, limit).map(([name, emoji]) => ({ name, emoji }));
}

let table: ShortcodeTable | null = null;
let loading: Promise<ShortcodeTable> | null = null;
const listeners = new Set<() => void>();

export function loadedShortcodes(): ShortcodeTable | null {
  return table;
}

/** Loads the table once; a failed load is forgotten so a later need tries again. */
export function loadShortcodes(): Promise<ShortcodeTable> {
  if (table) return Promise.resolve(table);
  loading ??= import('emojibase-data/en/shortcodes/github.json')
    .then((mod) => {
      table = buildShortcodeTable(mod.default as Record<string, string | string[]>);
      for (const listener of listeners) listener();
      return table;
    })
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

export function onShortcodesLoaded(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
