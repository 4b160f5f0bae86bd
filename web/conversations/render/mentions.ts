// Mentions: "@handle" written by people and agents. The same recognition rules serve the rendered body
// (where the server already knows who was mentioned) and the few places where the client itself must send
// the mentioned member ids.

/** NFKC, lower case, NFKC again: the one form in which handles are compared. */
export function normalizeHandle(text: string): string {
  return text.normalize('NFKC').toLowerCase().normalize('NFKC');
}

// Korean particles glued to a name ("@봇님", "@민수에게"), shortest first so the smallest cut is tried
// before a longer one that happens to share its ending.
const PARTICLES: readonly string[] = [
  ...[
    '님',
    '씨',
    '은',
    '는',
    '이',
    '가',
    '을',
    '를',
    '의',
    '도',
    '만',
    '와',
    '과',
    '랑',
    '께',
    '야',
    '아',
    '로',
    '에',
  ],
  ...['이랑', '에게', '한테', '께서', '으로', '까지', '부터', '라고', '이나', '이가'],
  ...['에게서', '한테서', '이라고'],
];

const BROADCAST = new Set(['everyone', 'channel']);
const MIN_HANDLE = 2;
const MAX_HANDLE = 40;

const codePoints = (s: string) => [...s].length;

/** The handle and the forms left after cutting one or two particles off its end, in trying order. */
export function handleCandidates(handle: string): string[] {
  const found = [handle];
  let previous = [handle];
  for (let pass = 0; pass < 2; pass++) {
    const next: string[] = [];
    for (const form of previous) {
      for (const particle of PARTICLES) {
        if (!form.endsWith(particle)) continue;
        const stripped = form.slice(0, form.length - particle.length);
        if (codePoints(stripped) < MIN_HANDLE || found.includes(stripped)) continue;
        found.push(stripped);
        next.push(stripped);
      }
    }
    previous = next;
  }
  return found;
}

/** The first candidate that names someone (or everyone), or null when the mention names nobody known. */
export function resolveHandle(handle: string, isKnown: (h: string) => boolean): string | null {
  return handleCandidates(handle).find((c) => BROADCAST.has(c) || isKnown(c)) ?? null;
}

export const isBroadcast = (handle: string) => BROADCAST.has(handle);

// "@" then a letter or digit, then letters, digits, combining marks, ".", "_" or "-". In HTML text a
// quote or "<" arrives escaped, so the ">" closing a tag and the ";" ending an entity count as boundaries.
const PLAIN_MENTION = /(?<=^|[\s([{<"'\u201C\u2018])@([\p{L}\p{N}][\p{L}\p{N}\p{M}._-]*)/gu;
const HTML_MENTION = /(?<=^|[\s([{<"'\u201C\u2018>;])@([\p{L}\p{N}][\p{L}\p{N}\p{M}._-]*)/gu;

export interface MentionMatch {
  /** Index of the "@". */
  index: number;
  /** The name as written, without trailing ".", "_" and "-". */
  written: string;
  handle: string;
}

export function findMentions(text: string, html = false): MentionMatch[] {
  const out: MentionMatch[] = [];
  for (const m of text.matchAll(html ? HTML_MENTION : PLAIN_MENTION)) {
    const written = m[1]!.replace(/[._-]+$/u, '');
    const handle = normalizeHandle(written);
    const length = codePoints(handle);
    if (length < MIN_HANDLE || length > MAX_HANDLE) continue;
    out.push({ index: m.index!, written, handle });
  }
  return out;
}

export interface MentionCandidate {
  memberId?: string | null;
  handle?: string | null;
}

/**
 * Member ids mentioned in a plain text, each once, in order of appearance; "@everyone" stands for the
 * whole directory. The author never mentions themself.
 */
export function extractMentionIds(
  text: string,
  directory: Iterable<MentionCandidate>,
  authorMemberId?: string | null,
): string[] {
  const handles: string[] = [];
  for (const m of findMentions(text)) if (!handles.includes(m.handle)) handles.push(m.handle);
  const byHandle = new Map<string, string>();
  for (const entry of directory) {
    if (entry.handle && entry.memberId) byHandle.set(normalizeHandle(entry.handle), entry.memberId);
  }
  const ids: string[] = [];
  const add = (id: string) => {
    if (id !== authorMemberId && !ids.includes(id)) ids.push(id);
  };
  for (const handle of handles) {
    const resolved = handleCandidates(handle).find((c) => c === 'everyone' || byHandle.has(c));
    if (resolved === undefined) continue;
    if (resolved === 'everyone') byHandle.forEach((id) => add(id));
    else add(byHandle.get(resolved)!);
  }
  return ids;
}
