// @vitest-environment jsdom
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeLocale, resolveSystemLocale } from './locales';
import { interpolate } from './interpolate';
import { buildKeyed } from './dictionaries';
import { decideSync, syncLanguageWithServer, readServerLanguage } from './sync';
import { DIRTY_KEY, PREFERENCE_KEY } from './preference';
import { getPreference, resetLocaleStateForTests, setPreference } from './state';
import { chooseLanguage } from './sync';
import { phraseText } from './translate';
import { EN } from './dict/en';
import { CORE } from './dict/core';
import { KO } from './dict/ko';
import { PHRASES } from './dict/phrases';
import type { LanguageBundle } from './dictionaries';

describe('normalizeLocale', () => {
  it.each([
    ['pt-BR', 'pt'],
    ['zh-Hant-HK', 'zh-TW'],
    ['zh_hant_tw', 'zh-TW'],
    ['zh-SG', 'zh-CN'],
    ['ZH', 'zh-CN'],
    ['tl', 'fil'],
    ['in-ID', 'id'],
    ['  de_AT ', 'de'],
    ['he', null],
    ['', null],
    [null, null],
  ])('%s → %s', (tag, code) => {
    expect(normalizeLocale(tag)).toBe(code);
  });
});

describe('system resolution', () => {
  it('takes the first supported tag across shell list, browser list and browser language', () => {
    expect(resolveSystemLocale(['he-IL', 'de-AT'], ['fr'], 'fr')).toBe('de');
    expect(resolveSystemLocale(['he-IL'], ['it'], 'it')).toBe('en');
    expect(resolveSystemLocale([], ['xx', 'ja-JP'], 'en')).toBe('ja');
  });
});

describe('placeholders', () => {
  it.each([
    ['Join {team}', { team: 'Nova' }, 'Join Nova'],
    ['Join {team}', undefined, 'Join {team}'],
    ['Join {team}', { team: null }, 'Join {team}'],
    ['{done}/{total} done', { done: 0, total: 2 }, '0/2 done'],
    ['{a} and {b_c}', { a: 1, b_c: 2 }, '1 and {b_c}'],
  ])('%s with %j', (text, params, expected) => {
    expect(interpolate(text, params as Record<string, unknown> | undefined)).toBe(expected);
  });

  it('returns an untranslated phrase in English with its placeholders filled', () => {
    expect(phraseText('ja', 'Step {step} of 2', { step: 2 })).toBe('Step 2 of 2');
  });
});

describe('layered dictionaries', () => {
  it('falls back from bundle to built-in to core to English to the key', () => {
    const ja = buildKeyed('ja');
    expect(ja['ui.signIn']).toBe(CORE.ja?.['ui.signIn']);
    expect(ja['invite.loading']).toBe(EN['invite.loading']);
    const ko = buildKeyed('ko');
    expect(ko['ui.signIn']).toBe(KO['ui.signIn'] ?? CORE.ko?.['ui.signIn']);
  });

  it('gives every language the whole core', () => {
    const coreKeys = Object.keys(CORE.de ?? {});
    expect(coreKeys).toHaveLength(71);
    for (const [code, dict] of Object.entries(CORE)) {
      expect(Object.keys(dict ?? {}).sort(), code).toEqual([...coreKeys].sort());
      for (const key of coreKeys) expect(EN[key], key).toBeDefined();
    }
  });
});

describe('language synchronisation', () => {
  beforeEach(() => resetLocaleStateForTests());

  it.each([
    // server, local, dirty → decision
    ['ja', 'system', false, 'adopt'],
    ['ja', 'ja', false, 'nothing'],
    [null, 'system', false, 'nothing'],
    [null, 'fr', false, 'push'],
    ['ja', 'fr', true, 'push'],
    ['fr', 'fr', true, 'settle'],
    ['klingon', 'fr', true, 'nothing'],
    ['system', 'de', false, 'adopt'],
  ] as const)('server %s, local %s, dirty %s → %s', (server, local, dirty, decision) => {
    expect(decideSync(readServerLanguage(server), local, dirty)).toBe(decision);
  });

  it('adopts the server value on a fresh device without marking it dirty', async () => {
    const push = vi.fn().mockResolvedValue(undefined);
    await syncLanguageWithServer('ja', push);
    expect(getPreference()).toBe('ja');
    expect(localStorage.getItem(DIRTY_KEY)).toBeNull();
    expect(push).not.toHaveBeenCalled();
  });

  it('pushes a dirty local choice and clears the flag only when the server took it', async () => {
    localStorage.setItem(PREFERENCE_KEY, 'fr');
    localStorage.setItem(DIRTY_KEY, '1');
    const failing = vi.fn().mockRejectedValue(new Error('http_500'));
    await syncLanguageWithServer('ja', failing);
    expect(failing).toHaveBeenCalledWith('fr');
    expect(localStorage.getItem(DIRTY_KEY)).toBe('1');
    const ok = vi.fn().mockResolvedValue(undefined);
    await syncLanguageWithServer('ja', ok);
    expect(localStorage.getItem(DIRTY_KEY)).toBeNull();
    expect(getPreference()).toBe('fr');
  });

  it('turns the page right to left as soon as Arabic is chosen, before the server answers', async () => {
    let release: () => void = () => {};
    const pending = chooseLanguage('ar', () => new Promise<void>((r) => (release = r)));
    expect(document.documentElement.dir).toBe('rtl');
    expect(document.documentElement.lang).toBe('ar');
    expect(localStorage.getItem(DIRTY_KEY)).toBe('1');
    release();
    await pending;
    expect(localStorage.getItem(DIRTY_KEY)).toBeNull();
    setPreference('en');
    expect(document.documentElement.dir).toBe('ltr');
  });

  it('keeps a second quick choice pending when the first push answers after it', async () => {
    const releases: Array<() => void> = [];
    const push = () => new Promise<void>((r) => releases.push(r));
    const first = chooseLanguage('de', push);
    const second = chooseLanguage('fr', push);
    releases[0]();
    await first;
    expect(getPreference()).toBe('fr');
    expect(localStorage.getItem(DIRTY_KEY)).toBe('1');
    releases[1]();
    await second;
    expect(localStorage.getItem(DIRTY_KEY)).toBeNull();
  });

  it('reads an unknown stored preference as system', () => {
    localStorage.setItem(PREFERENCE_KEY, 'xx');
    expect(getPreference()).toBe('system');
  });
});

describe('translated texts', () => {
  const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z]+)\}/g)].map((m) => m[1]).sort();

  /** Entries whose key the base lacks, or whose placeholders differ from the base's (a lost "{name}"). */
  function faults(base: Record<string, string>, translated: Record<string, string>): string[] {
    return Object.entries(translated).flatMap(([key, text]) => {
      if (!(key in base)) return [`${key}: not in the base`];
      const want = placeholders(base[key]).join(',');
      return placeholders(text).join(',') === want ? [] : [`${key}: {${want}} expected in "${text}"`];
    });
  }

  const phraseBase = Object.fromEntries(PHRASES.map((p) => [p, p]));
  const bundleDir = join(__dirname, 'bundles');
  const bundles = readdirSync(bundleDir).map(
    (name) => [name, JSON.parse(readFileSync(join(bundleDir, name), 'utf8')) as LanguageBundle] as const,
  );

  it('Korean carries every English key with the same placeholders', () => {
    expect(Object.keys(KO).sort()).toEqual(Object.keys(EN).sort());
    expect(faults(EN, KO)).toEqual([]);
  });

  it('every core language keeps the English placeholders', () => {
    for (const [code, dict] of Object.entries(CORE)) expect(faults(EN, dict ?? {}), code).toEqual([]);
  });

  it('bundles translate only known keys and listed phrases, keeping their placeholders', () => {
    expect(bundles).toHaveLength(19);
    for (const [name, bundle] of bundles) {
      expect(Object.keys(bundle).sort(), name).toEqual(['billing', 'strings', 'tx', 'workspace']);
      expect(faults(EN, bundle.strings), name).toEqual([]);
      expect(faults(phraseBase, bundle.tx), name).toEqual([]);
    }
  });

  it('lists each phrase once', () => {
    expect(new Set(PHRASES).size).toBe(PHRASES.length);
  });
});
