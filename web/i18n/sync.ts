// Mirrors the display-language choice to the user's account so it follows them to other devices.
import { isLocale, type Preference } from './locales';
import { isDirty, setDirty } from './preference';
import { getPreference, setPreference } from './state';

export type PushLanguage = (value: Preference) => Promise<void>;

/** The server's stored value: null (never set), a preference, or unusable. */
export function readServerLanguage(value: unknown): Preference | null | 'unusable' {
  if (value === null || value === undefined) return null;
  if (value === 'system' || isLocale(value)) return value;
  return 'unusable';
}

export type SyncDecision = 'nothing' | 'settle' | 'push' | 'adopt';

export function decideSync(
  server: Preference | null | 'unusable',
  local: Preference,
  dirty: boolean,
): SyncDecision {
  if (server === 'unusable') return 'nothing';
  if (dirty) return server === local ? 'settle' : 'push';
  if (server !== null) return server === local ? 'nothing' : 'adopt';
  return local === 'system' ? 'nothing' : 'push';
}

/**
 * Sends a value; on success the dirty flag clears and the caller learns the stored value. A newer choice
 * made while this push was out keeps the flag: its own push, or the next synchronisation, still has to land.
 */
export async function pushLanguage(value: Preference, push: PushLanguage): Promise<boolean> {
  try {
    await push(value);
    if (getPreference() === value) setDirty(false);
    return true;
  } catch {
    return false; // The flag stays set; the next synchronisation pushes again.
  }
}

/** What the picker calls: applies at once (direction flips before any bundle arrives), then tells the server. */
export async function chooseLanguage(value: Preference, push: PushLanguage): Promise<boolean> {
  setPreference(value);
  setDirty(true);
  return pushLanguage(value, push);
}

/** Runs after sign-in and whenever the account's stored language changes. */
export async function syncLanguageWithServer(
  serverValue: unknown,
  push: PushLanguage,
): Promise<SyncDecision> {
  const server = readServerLanguage(serverValue);
  const local = getPreference();
  const decision = decideSync(server, local, isDirty());
  if (decision === 'settle') setDirty(false);
  else if (decision === 'adopt' && server !== null && server !== 'unusable') setPreference(server);
  else if (decision === 'push') await pushLanguage(local, push);
  return decision;
}
