import { readStorage, writeStorage } from '@/ui/storage';

export type ThemeChoice = 'light' | 'dark' | 'system';
export const THEME_KEY = 'bw:theme';
export const THEME_EVENT = 'bw:theme';

export function readThemeChoice(): ThemeChoice {
  const raw = readStorage(THEME_KEY);
  return raw === 'light' || raw === 'dark' ? raw : 'system';
}

function darkQuery(): MediaQueryList | null {
  return typeof window !== 'undefined' && window.matchMedia
    ? window.matchMedia('(prefers-color-scheme: dark)')
    : null;
}

export function effectiveTheme(choice: ThemeChoice = readThemeChoice()): 'light' | 'dark' {
  if (choice !== 'system') return choice;
  return darkQuery()?.matches ? 'dark' : 'light';
}

export function applyTheme(): void {
  document.documentElement.dataset.theme = effectiveTheme();
}

let installed = false;

/** Applies the stored theme and follows the system scheme while the choice is "system". */
export function initTheme(): void {
  applyTheme();
  if (installed) return;
  installed = true;
  darkQuery()?.addEventListener('change', () => {
    if (readThemeChoice() === 'system') applyTheme();
  });
}

/** What the theme control calls: store, apply, and let other controls follow. */
export function chooseTheme(choice: ThemeChoice): void {
  writeStorage(THEME_KEY, choice);
  applyTheme();
  window.dispatchEvent(new CustomEvent(THEME_EVENT, { detail: choice }));
}
