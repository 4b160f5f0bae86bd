// A person's status (emoji, text, expiry) as every screen shows it, and the limits both sides enforce.
import { translateKey } from '@/i18n';

export interface StatusFields {
  statusEmoji?: unknown;
  statusText?: unknown;
  statusExpiresAt?: unknown;
}

export interface ShownStatus {
  emoji: string | null;
  text: string | null;
  expiresAt: string | null;
}

export const STATUS_TEXT_MAX = 100;
export const STATUS_EMOJI_MAX = 32;
const YEAR_MS = 365 * 24 * 60 * 60 * 1000;

function trimmed(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return t ? t : null;
}

/** The status to show, or null when both parts are empty or it has expired (an emoji alone is a status). */
export function memberStatus(record: StatusFields | null | undefined, now: number): ShownStatus | null {
  if (!record) return null;
  const emoji = trimmed(record.statusEmoji);
  const text = trimmed(record.statusText);
  if (!emoji && !text) return null;
  const expiresAt = typeof record.statusExpiresAt === 'string' ? record.statusExpiresAt : null;
  if (expiresAt !== null && Date.parse(expiresAt) <= now) return null;
  return { emoji, text, expiresAt };
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "Clears at 14:30" on the same day, else "Clears Tue, Mar 4, 14:30"; empty without an expiry. */
export function statusClearsText(expiresAt: string | null, now: number, locale: string): string {
  if (!expiresAt) return '';
  const at = new Date(expiresAt);
  if (sameDay(at, new Date(now))) {
    const when = new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit' }).format(at);
    return translateKey('profile.clearsAt', { when });
  }
  const when = new Intl.DateTimeFormat(locale, {
    weekday: 'short',
    month: 'short',
    day: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
  }).format(at);
  return translateKey('profile.clears', { when });
}

/** "Status: 📅 In a meeting, clears at 14:30": the accessible label of a status shown after a name. */
export function statusLabel(status: ShownStatus, now: number, locale: string): string {
  const parts = [status.emoji, status.text].filter(Boolean).join(' ');
  let label = `${translateKey('profile.statusLabel')}: ${parts}`;
  const clears = statusClearsText(status.expiresAt, now, locale);
  if (clears) label += `, ${clears.charAt(0).toLocaleLowerCase(locale)}${clears.slice(1)}`;
  return label;
}

/** Controls and line or paragraph separators: a status is one line of plain text. */
function hasControl(text: string): boolean {
  return Array.from(text).some((ch) => {
    const cp = ch.codePointAt(0) ?? 0;
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp === 0x2028 || cp === 0x2029;
  });
}
const BLANK = /[\s\u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]/u;

/** Whether a status may be saved: "invalid_status", "invalid_status_expiry" or null when it may. */
export function statusProblem(
  emoji: string,
  text: string,
  expiresAt: number | null,
  now: number,
): 'invalid_status' | 'invalid_status_expiry' | null {
  const e = emoji.trim();
  const t = text.trim();
  if (Array.from(e).length > STATUS_EMOJI_MAX || hasControl(e) || BLANK.test(e)) return 'invalid_status';
  if (Array.from(t).length > STATUS_TEXT_MAX || hasControl(t)) return 'invalid_status';
  if (expiresAt !== null && (e || t) && (expiresAt <= now || expiresAt > now + YEAR_MS))
    return 'invalid_status_expiry';
  return null;
}

export type ClearAfter = 'keep' | 'never' | '30m' | '1h' | '4h' | 'today' | 'week';

/**
 * The expiry a clear-after choice gives at `now`: "today" is the next local midnight, "week" the local
 * midnight that starts the locale's next week (`firstDay` 1–7, 7 for Sunday), seven days on when today
 * starts one.
 */
export function expiryFor(
  choice: ClearAfter,
  now: Date,
  firstDay: number,
  current: string | null,
): number | null {
  switch (choice) {
    case 'keep':
      return current ? Date.parse(current) : null;
    case 'never':
      return null;
    case '30m':
      return now.getTime() + 30 * 60_000;
    case '1h':
      return now.getTime() + 60 * 60_000;
    case '4h':
      return now.getTime() + 240 * 60_000;
    case 'today':
      return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
    case 'week': {
      const start = firstDay % 7; // getDay(): Sunday is 0
      const ahead = (start - now.getDay() + 7) % 7 || 7;
      return new Date(now.getFullYear(), now.getMonth(), now.getDate() + ahead).getTime();
    }
  }
}
