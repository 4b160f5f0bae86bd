/** The languages the client speaks, in picker order, each labelled in its own language. */
export const LOCALES = [
  { code: 'en', label: 'English' },
  { code: 'ko', label: '한국어' },
  { code: 'ja', label: '日本語' },
  { code: 'th', label: 'ไทย' },
  { code: 'vi', label: 'Tiếng Việt' },
  { code: 'id', label: 'Bahasa Indonesia' },
  { code: 'ms', label: 'Bahasa Melayu' },
  { code: 'zh-CN', label: '简体中文' },
  { code: 'zh-TW', label: '繁體中文' },
  { code: 'ar', label: 'العربية' },
  { code: 'de', label: 'Deutsch' },
  { code: 'es', label: 'Español' },
  { code: 'fil', label: 'Filipino' },
  { code: 'fr', label: 'Français' },
  { code: 'hi', label: 'हिन्दी' },
  { code: 'pl', label: 'Polski' },
  { code: 'pt', label: 'Português' },
  { code: 'ru', label: 'Русский' },
  { code: 'tr', label: 'Türkçe' },
  { code: 'uk', label: 'Українська' },
] as const;

export type Locale = (typeof LOCALES)[number]['code'];
export type Preference = Locale | 'system';

const CODES: ReadonlySet<string> = new Set(LOCALES.map((l) => l.code));

export function isLocale(value: unknown): value is Locale {
  return typeof value === 'string' && CODES.has(value);
}

export function localeLabel(code: Locale): string {
  return LOCALES.find((l) => l.code === code)?.label ?? code;
}

export function isRtl(code: Locale): boolean {
  return code === 'ar';
}

const CHINESE_TRADITIONAL = new Set(['tw', 'hk', 'mo', 'hant']);

/** Maps any language tag (OS or browser form) onto a registry code, or null when we don't speak it. */
export function normalizeLocale(tag: unknown): Locale | null {
  if (tag === null || tag === undefined) return null;
  const text = String(tag).trim().toLowerCase().replace(/_/g, '-');
  if (!text) return null;
  const [primary, ...rest] = text.split('-');
  if (primary === 'zh') return rest.some((s) => CHINESE_TRADITIONAL.has(s)) ? 'zh-TW' : 'zh-CN';
  if (primary === 'tl') return 'fil';
  if (primary === 'in') return 'id';
  return isLocale(primary) ? primary : null;
}

/** First candidate we can speak: the OS list, then the browser's list, then the browser's language. */
export function resolveSystemLocale(
  systemLocales: readonly string[],
  browserLanguages: readonly string[],
  browserLanguage: string | undefined,
): Locale {
  for (const candidate of [...systemLocales, ...browserLanguages, browserLanguage]) {
    const code = normalizeLocale(candidate);
    if (code) return code;
  }
  return 'en';
}
