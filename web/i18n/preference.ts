import { readStorage, removeStorage, writeStorage } from '@/ui/storage';
import { isLocale, type Preference } from './locales';

export const PREFERENCE_KEY = 'bw:language';
export const DIRTY_KEY = 'bw:language:dirty';

export function parsePreference(raw: string | null): Preference {
  return raw !== null && isLocale(raw) ? raw : 'system';
}

export function readStoredPreference(): Preference {
  return parsePreference(readStorage(PREFERENCE_KEY));
}

export function storePreference(value: Preference): void {
  writeStorage(PREFERENCE_KEY, value);
}

/** Set while a choice made on this device has not reached the server yet. */
export function isDirty(): boolean {
  return readStorage(DIRTY_KEY) === '1';
}

export function setDirty(dirty: boolean): void {
  if (dirty) writeStorage(DIRTY_KEY, '1');
  else removeStorage(DIRTY_KEY);
}
