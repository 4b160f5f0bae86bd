import type { Locale } from '../locales';

// The sign-in, picker and navigation basics every language carries without its bundle.
export const CORE: Partial<Record<Locale, Record<string, string>>> = {};
