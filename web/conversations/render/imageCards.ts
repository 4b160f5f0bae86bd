// Bots show pictures by writing an "image-cards" fenced block of JSON. The block is checked strictly:
// a bad block stays visible as code rather than silently disappearing.
import { isSafeHttpsUrl, trimBlanks } from './safeUrl';

export interface ImageCard {
  url: string;
  title?: string;
  source?: string;
  link?: string;
  alt?: string;
}

export type BodySegment = { kind: 'text'; text: string } | { kind: 'cards'; cards: ImageCard[] };

const MAX_CARDS = 8;

function cutText(value: unknown, max: number): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = [...trimBlanks(value)].slice(0, max).join('');
  return text === '' ? undefined : text;
}

function safeUrl(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const url = trimBlanks(value);
  return isSafeHttpsUrl(url) ? url : undefined;
}

export function validateImageCard(raw: unknown): ImageCard | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const record = raw as Record<string, unknown>;
  const url = safeUrl(record.url);
  if (!url) return null;
  const card: ImageCard = { url };
  const title = cutText(record.title, 80);
  const source = cutText(record.source, 60);
  const alt = cutText(record.alt, 120);
  const link = safeUrl(record.link);
  if (title) card.title = title;
  if (source) card.source = source;
  if (alt) card.alt = alt;
  if (link) card.link = link;
  return card;
}

export function parseImageCards(json: string): ImageCard[] | null {
  let data: unknown;
  try {
    data = JSON.parse(json);
  } catch {
    return null;
  }
  const list = Array.isArray(data)
    ? data
    : typeof data === 'object' && data !== null && Array.isArray((data as { cards?: unknown }).cards)
      ? ((data as { cards: unknown[] }).cards as unknown[])
      : null;
  if (!list) return null;
  const cards: ImageCard[] = [];
  for (const raw of list) {
    const card = validateImageCard(raw);
    if (!card || cards.some((c) => c.url === card.url)) continue;
    cards.push(card);
    if (cards.length === MAX_CARDS) break;
  }
  return cards.length > 0 ? cards : null;
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;

function closesFence(line: string, char: string, length: number): boolean {
  const m = /^ {0,3}(`+|~+)[ \t]*$/.exec(line);
  return !!m && m[1]![0] === char && m[1]!.length >= length;
}

/** Splits a body into text and image-card segments; text that is only blanks between blocks is dropped. */
export function segmentBody(body: string): BodySegment[] {
  const lines = body.match(/[^\n]*\n|[^\n]+$/g) ?? [];
  const segments: BodySegment[] = [];
  let text = '';
  const flushText = () => {
    if (text !== '' && trimBlanks(text) !== '') segments.push({ kind: 'text', text });
    text = '';
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!.replace(/\r?\n$/, '');
    const open = FENCE_OPEN.exec(line);
    if (!open) {
      text += lines[i];
      continue;
    }
    const fence = open[1]!;
    const info = open[2]!.trim();
    if (fence[0] === '`' && info.includes('`')) {
      text += lines[i];
      continue;
    }
    let close = -1;
    for (let j = i + 1; j < lines.length; j++) {
      if (closesFence(lines[j]!.replace(/\r?\n$/, ''), fence[0]!, fence.length)) {
        close = j;
        break;
      }
    }
    const isCardBlock = fence[0] === '`' && info.replace(/[A-Z]/g, (c) => c.toLowerCase()) === 'image-cards';
    if (close < 0) {
      // An unclosed fence runs to the end of the body, card block or not.
      text += lines.slice(i).join('');
      break;
    }
    const block = lines.slice(i, close + 1).join('');
    const cards = isCardBlock ? parseImageCards(lines.slice(i + 1, close).join('')) : null;
    if (cards) {
      flushText();
      segments.push({ kind: 'cards', cards });
    } else {
      text += block;
    }
    i = close;
  }
  flushText();
  return segments;
}
