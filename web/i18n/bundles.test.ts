// The language bundles checked as data: a language whose bundle lacks a text shows English in the middle of
// its screens, a lost "{name}" shows the raw placeholder, an untouched English text is usually a text nobody
// translated, and a bundle the loader cannot read leaves the language on its core texts.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { bundleLoader } from './bundles';
import type { Dictionary, LanguageBundle } from './dictionaries';
import { CORE } from './dict/core';
import { EN } from './dict/en';
import { EN_BILLING, EN_WORKSPACE, KO_BILLING, KO_WORKSPACE } from './dict/features';
import { KO } from './dict/ko';
import { PHRASES } from './dict/phrases';
import { LOCALES, type Locale } from './locales';

/**
 * Languages whose bundles are still being written; they skip the completeness and untranslated checks but
 * not the others. Remove a language the moment its bundle lands; when the list is empty every language must
 * be complete.
 */
const LANGUAGES_STILL_BEING_TRANSLATED: readonly Locale[] = [];

/**
 * English texts a translation may keep unchanged: product and model names, units, and words a language has
 * borrowed as they are. Anything else left in English counts as untranslated.
 */
const SAME_AS_ENGLISH_EVERYWHERE = new Set(['Google Play', 'v{version}', '{count} GB', 'Brindlow Team']);
const SAME_AS_ENGLISH: Partial<Record<Locale, readonly string[]>> = {
  // Korean keeps the budget words as they are typed into the budget field, and "DM" as Korean users write it.
  ko: ['default', 'unlimited', 'DM'],
  de: [
    ...['online', 'offline'],
    ...['Admin', 'Backlog', 'Board', 'Bots', 'Code', 'DM', 'Eco', 'Emoji', 'Handle', 'Labels', 'LIVE'],
    ...['Name', 'Status', 'Thread', '(optional)', 'Budget: {budget}', 'Code (⌘E)', 'in {place}'],
    'Link (⌘K)',
  ],
  ja: ['DM', 'channel-name'],
  hi: ['DM', 'channel-name'],
  es: ['Bots', 'Eco', 'Emoji', 'Plan', '{count} min'],
  fr: [
    ...['Agents', 'agent', 'Bots', 'Code', 'Code (⌘E)', 'Emoji', 'Message', 'message', 'Messages'],
    ...['mentions', 'Notifications', '30 minutes', '{count} min', '1 mention', '{count} mentions'],
  ],
  id: [
    ...['Admin', 'Backlog', 'Disk', 'DM', 'Edit', 'Email', 'Emoji', 'Filter…', 'Handle'],
    ...['+ label', 'Status'],
  ],
  ms: ['Auto', 'DM', 'Emoji', '+ label', 'Status', '{count} min'],
  pl: ['agent', 'Backlog', 'Eco', 'Emoji', 'Link (⌘K)', 'Plan', 'Status', '{count} min'],
  pt: ['Backlog', 'Bots', 'Eco', 'Emoji', 'Link (⌘K)', 'Status', '{count} min'],
  ru: ['Eco'],
  uk: ['Eco'],
  'zh-CN': ['Eco'],
  'zh-TW': ['Eco'],
  vi: ['Eco', 'Email', 'Emoji'],
  th: ['Eco'],
  tr: ['Eco', 'Emoji', 'Plan', 'Disk'],
  // Filipino software keeps many technical nouns in English; these are the texts made of nothing else.
  fil: [
    ...[
      'Admin',
      'agent',
      'Analytics',
      'Backlog',
      'Billing',
      'Board',
      'Bold',
      'Brief',
      'broadcast',
      'channel',
    ],
    ...['Code', 'default', 'Disk', 'DM', 'Eco', 'Email', 'Emoji', 'file', 'Handle', 'Invoice', 'Italic'],
    ...['LIVE', 'Machine translation', 'Memory', 'Org chart', 'Password', 'Plan', 'Preview', 'Profile'],
    ...['Read-only', 'Review', 'Status', 'Thread', 'Trial', '+ label', '+ subtask', '{count} min'],
    ...['Account · {name}', 'Bold (⌘B)', 'Budget: {budget}', 'Code (⌘E)', 'Italic (⌘I)', 'Link (⌘K)'],
  ],
};

const SECTIONS = ['billing', 'strings', 'tx', 'workspace'] as const;
type Section = (typeof SECTIONS)[number];

const PHRASE_BASE: Dictionary = Object.fromEntries(PHRASES.map((p) => [p, p]));
const ENGLISH: Record<Section, Dictionary> = {
  strings: EN,
  tx: PHRASE_BASE,
  billing: EN_BILLING,
  workspace: EN_WORKSPACE,
};

const codes = LOCALES.map((l) => l.code).filter((c): c is Exclude<Locale, 'en'> => c !== 'en');

async function load(code: Locale): Promise<LanguageBundle> {
  const loader = bundleLoader(code);
  if (!loader) throw new Error(`no bundle for ${code}`);
  return (await loader()).default;
}

/** What a language shows for each section once its bundle is merged, built-in layers included. */
function layers(code: Locale, bundle: LanguageBundle): Record<Section, Dictionary> {
  const ko = code === 'ko';
  return {
    strings: { ...(CORE[code] ?? {}), ...(ko ? KO : {}), ...bundle.strings },
    tx: bundle.tx,
    billing: { ...(ko ? KO_BILLING : {}), ...bundle.billing },
    workspace: { ...(ko ? KO_WORKSPACE : {}), ...bundle.workspace },
  };
}

const PLACEHOLDER = /\{([A-Za-z]+)\}/g;
const placeholders = (text: string) =>
  [...text.matchAll(PLACEHOLDER)]
    .map((m) => m[1])
    .sort()
    .join(',');

describe('language bundles', () => {
  it('exist as one loadable file per language and nothing else', () => {
    const files = readdirSync(join(__dirname, 'bundles')).sort();
    expect(files).toEqual(codes.map((c) => `${c}.json`).sort());
    expect(bundleLoader('en')).toBeUndefined();
  });

  it.each(codes)('%s has the four sections, each a map of non-empty texts', async (code) => {
    const bundle = await load(code);
    expect(Object.keys(bundle).sort()).toEqual([...SECTIONS]);
    for (const section of SECTIONS) {
      const dict: unknown = bundle[section];
      expect(dict !== null && typeof dict === 'object' && !Array.isArray(dict), section).toBe(true);
      const bad = Object.entries(dict as object).filter(([, v]) => typeof v !== 'string' || !v.trim());
      expect(bad, section).toEqual([]);
    }
  });

  it('leaves Korean keyed and record texts to the built-in dictionaries', async () => {
    const ko = await load('ko');
    expect([ko.strings, ko.billing, ko.workspace]).toEqual([{}, {}, {}]);
  });

  it.each(codes)('%s translates only known texts and keeps their placeholders', async (code) => {
    const all = layers(code, await load(code));
    const faults = SECTIONS.flatMap((section) =>
      Object.entries(all[section]).flatMap(([key, text]) => {
        const english = ENGLISH[section][key];
        if (english === undefined) return [`${section} ${key}: unknown`];
        const want = placeholders(english);
        return placeholders(text) === want ? [] : [`${section} ${key}: {${want}} expected in "${text}"`];
      }),
    );
    expect(faults).toEqual([]);
  });

  const finished = codes.filter((c) => !LANGUAGES_STILL_BEING_TRANSLATED.includes(c));

  it.each(finished)('%s has every text', async (code) => {
    const all = layers(code, await load(code));
    const missing = SECTIONS.flatMap((section) =>
      Object.keys(ENGLISH[section])
        .filter((key) => !(key in all[section]))
        .map((key) => `${section} ${key}`),
    );
    expect(missing).toEqual([]);
  });

  it.each(finished)('%s leaves nothing in English by mistake', async (code) => {
    const allowed = new Set([...SAME_AS_ENGLISH_EVERYWHERE, ...(SAME_AS_ENGLISH[code] ?? [])]);
    const all = layers(code, await load(code));
    const untranslated = SECTIONS.flatMap((section) =>
      Object.entries(all[section])
        .filter(
          ([key, text]) =>
            text === ENGLISH[section][key] &&
            /\p{L}/u.test(text.replace(PLACEHOLDER, '')) &&
            !allowed.has(text),
        )
        .map(([key]) => `${section} ${key}`),
    );
    expect(untranslated).toEqual([]);
  });

  it('names only languages that have a bundle on the to-do list', () => {
    expect(LANGUAGES_STILL_BEING_TRANSLATED.filter((c) => !(codes as Locale[]).includes(c))).toEqual([]);
  });
});

describe('built-in record texts', () => {
  it.each([
    ['workspace', EN_WORKSPACE, KO_WORKSPACE],
    ['billing', EN_BILLING, KO_BILLING],
  ])('%s: Korean has the English members with their placeholders', (_name, en, ko) => {
    expect(Object.keys(ko).sort()).toEqual(Object.keys(en).sort());
    const faults = Object.keys(en).filter((key) => placeholders(en[key]) !== placeholders(ko[key] ?? ''));
    expect(faults).toEqual([]);
  });
});
