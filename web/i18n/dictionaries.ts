import { EN } from './dict/en';
import { KO } from './dict/ko';
import { CORE } from './dict/core';
import { EN_BILLING, KO_BILLING, EN_WORKSPACE, KO_WORKSPACE } from './dict/features';
import type { Locale } from './locales';

export type Dictionary = Record<string, string>;

/** The shape of one language bundle module's default export. */
export interface LanguageBundle {
  strings: Dictionary;
  billing: Dictionary;
  workspace: Dictionary;
  tx: Dictionary;
}

/**
 * Layers, later winning: the full English texts, the language's built-in core, the full built-in Korean
 * texts (Korean only). A loaded bundle is merged over the result later.
 */
export function buildKeyed(code: Locale): Dictionary {
  if (code === 'en') return { ...EN };
  return { ...EN, ...(CORE[code] ?? {}), ...(code === 'ko' ? KO : {}) };
}

function buildFeature(code: Locale, en: Dictionary, ko: Dictionary): Dictionary {
  return code === 'ko' ? { ...en, ...ko } : { ...en };
}

const keyed = new Map<Locale, Dictionary>();
const phrases = new Map<Locale, Dictionary>();
const billing = new Map<Locale, Dictionary>();
const workspace = new Map<Locale, Dictionary>();

function entry(map: Map<Locale, Dictionary>, code: Locale, build: () => Dictionary): Dictionary {
  let dict = map.get(code);
  if (!dict) {
    dict = build();
    map.set(code, dict);
  }
  return dict;
}

export const keyedDictionary = (code: Locale) => entry(keyed, code, () => buildKeyed(code));
export const phraseDictionary = (code: Locale) => entry(phrases, code, () => ({}));
export const billingDictionary = (code: Locale) =>
  entry(billing, code, () => buildFeature(code, EN_BILLING, KO_BILLING));
export const workspaceDictionary = (code: Locale) =>
  entry(workspace, code, () => buildFeature(code, EN_WORKSPACE, KO_WORKSPACE));

export function mergeBundle(code: Locale, bundle: Partial<LanguageBundle>): void {
  Object.assign(keyedDictionary(code), bundle.strings ?? {});
  Object.assign(billingDictionary(code), bundle.billing ?? {});
  Object.assign(workspaceDictionary(code), bundle.workspace ?? {});
  Object.assign(phraseDictionary(code), bundle.tx ?? {});
}

/** Every keyed dictionary built so far; callers that accept a word in any present language read these. */
export function presentKeyedDictionaries(): Dictionary[] {
  return [...keyed.values()];
}
