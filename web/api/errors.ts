// Server failures become text here and nowhere else; the raw server code never reaches the screen.
import { translateKey, translatePhrase } from '@/i18n';

const FRIENDLY: Record<string, string> = {
  email_in_use: 'That email is already registered. Try signing in instead.',
  handle_in_use: 'That handle is taken. Pick another.',
  workspace_handle_in_use: 'That workspace handle is taken.',
  invalid_credentials: 'Wrong email or password.',
  unauthenticated: 'Your session has expired. Sign in again.',
  unauthorized: "You don't have permission to do that.",
  guest_read_only: "Guests can read and chat, but can't change that.",
  disabled_in_tarnwick_mode: 'That feature is not available on this server.',
  not_a_member: "You aren't a member of that workspace.",
  not_admin: 'Only workspace admins can do that.',
  admin_only: 'Only workspace admins can do that.',
  email_not_verified: 'Verify your account email before joining with a shared link.',
  email_managed_by_tarnwick: "Your email is managed by your sign-in provider and can't be changed here.",
  invite_links_disabled: 'Share links are not enabled on this server.',
  no_workspace_selected: 'Pick a workspace first.',
  no_workspace: "You aren't in a workspace yet.",
  already_accepted: 'That invite has already been used.',
  invite_expired: 'That invite has expired. Ask a workspace admin for a new one.',
  invite_email_mismatch: 'Sign in with, or enter, the email address this invite was sent to.',
  already_member: 'That person is already in this team.',
  not_found: 'Not found.',
  validation: 'Some fields are missing or invalid.',
};

const MEMBER: Record<string, string> = {
  last_admin: "You can't remove or demote the last admin.",
  admin_only: 'Only admins can do that.',
  member_not_found: "That member isn't in this workspace.",
  already_accepted: 'That invite was already accepted.',
  invite_expired: 'That invite has expired.',
  email_in_use: 'That email is already taken.',
  handle_in_use: 'That handle is already taken.',
  invalid_handle: 'Handles are 2–40 letters, numbers, dots, dashes.',
  wrong_password: 'Current password is incorrect.',
  resend_too_soon: 'That invite was just sent — wait a minute before sending it again.',
};

function own(table: Record<string, string>, code: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(table, code) ? table[code] : undefined;
}

function messageOf(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const message = (error as { message: unknown }).message;
    return typeof message === 'string' ? message : '';
  }
  return '';
}

/** Text for any failure of a request; unknown codes and network failures get the generic retry text. */
export function friendlyError(error: unknown): string {
  if (error === null || error === undefined) return translatePhrase('Something went wrong.');
  const message = messageOf(error);
  const phrase = own(FRIENDLY, message);
  if (phrase !== undefined) return translatePhrase(phrase);
  if (message.startsWith('http_')) {
    return translatePhrase('Server error ({status}). Try again.', { status: message.slice('http_'.length) });
  }
  return translatePhrase('Something went wrong. Try again.');
}

/** Member and invitation management has its own wording for a few codes. */
export function memberError(code: string): string {
  const phrase = own(MEMBER, code);
  return phrase !== undefined ? translatePhrase(phrase) : friendlyError({ message: code });
}

/** The keyed "error." text of a server code, shown where the code is meaningful to the user. */
export function codeError(code: string | null | undefined): string {
  if (!code) return translateKey('error.generic');
  const key = `error.${code}`;
  const text = translateKey(key);
  return text === key ? translateKey('error.generic') : text;
}
