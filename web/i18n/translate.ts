import { createElement, Fragment, type ReactNode } from 'react';
import { keyedDictionary, phraseDictionary } from './dictionaries';
import { interpolate, splitPlaceholders, type Params } from './interpolate';
import type { Locale } from './locales';
import { getEffectiveLocale } from './state';

/** Keyed text of a locale: its dictionary entry, else the key itself; placeholders filled from params. */
export function keyText(locale: Locale, key: string, params?: Params | null): string {
  return interpolate(keyedDictionary(locale)[key] ?? key, params);
}

/** A phrase is keyed by its English text; untranslated phrases stay English. */
export function phraseText(locale: Locale, phrase: string, params?: Params | null): string {
  return interpolate(phraseDictionary(locale)[phrase] ?? phrase, params);
}

/** A phrase whose placeholders may be screen elements (links, emphasised names) rather than text. */
export function richText(
  locale: Locale,
  phrase: string,
  elements: Record<string, ReactNode>,
  params?: Params | null,
): ReactNode[] {
  return splitPlaceholders(phraseText(locale, phrase, params)).map((part, i) => {
    if ('text' in part) return part.text;
    const element = elements[part.name];
    return element === undefined ? `{${part.name}}` : createElement(Fragment, { key: i }, element);
  });
}

export function translateKey(key: string, params?: Params | null): string {
  return keyText(getEffectiveLocale(), key, params);
}

export function translatePhrase(phrase: string, params?: Params | null): string {
  return phraseText(getEffectiveLocale(), phrase, params);
}

export function translateRich(
  phrase: string,
  elements: Record<string, ReactNode>,
  params?: Params | null,
): ReactNode[] {
  return richText(getEffectiveLocale(), phrase, elements, params);
}
