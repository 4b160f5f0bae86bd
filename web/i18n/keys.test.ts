// Every keyed text a screen asks for must exist in English, otherwise users would see the raw key; every
// phrase must be on the phrase list, otherwise no language bundle would ever translate it.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { EN } from './dict/en';
import { PHRASES } from './dict/phrases';

const root = join(__dirname, '..');
const SKIP = new Set(['node_modules', 'dist', 'coverage']);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    if (SKIP.has(name)) return [];
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

// t('key'), translateKey('key'), keyText(locale, 'key'); template keys like t(`welcome.concept.${id}.title`)
// are expanded against the dictionary by their fixed prefix and suffix.
const LITERAL = /\b(?:t|translateKey)\(\s*'([a-z]+\.[A-Za-z0-9_.]+)'/g;
const TEMPLATE = /\b(?:t|translateKey)\(\s*`([a-z]+\.[A-Za-z0-9_.]*)\$\{[^}]+\}([A-Za-z0-9_.]*)`/g;

// p('…'), translatePhrase('…'), rich('…', …), translateRich('…', …) with a literal phrase in either quote style.
const PHRASE = /\b(?:p|translatePhrase|rich|translateRich)\(\s*(?:'((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")/g;

describe('texts used by the code', () => {
  const files = sourceFiles(root);

  it('all exist in the English dictionary', () => {
    const missing: string[] = [];
    let found = 0;
    for (const file of files) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(LITERAL)) {
        found += 1;
        if (!(m[1] in EN)) missing.push(`${relative(root, file)}: ${m[1]}`);
      }
      for (const m of text.matchAll(TEMPLATE)) {
        const [prefix, suffix] = [m[1], m[2]];
        const matches = Object.keys(EN).filter((k) => k.startsWith(prefix) && k.endsWith(suffix));
        if (matches.length === 0) missing.push(`${relative(root, file)}: ${prefix}…${suffix}`);
      }
    }
    expect(missing).toEqual([]);
    // A scan that stops matching (a renamed helper, another quote style) must not pass by checking nothing.
    expect(found).toBeGreaterThan(100);
  });

  it('use only phrases from the phrase list', () => {
    const listed = new Set(PHRASES);
    const missing: string[] = [];
    let found = 0;
    for (const file of files) {
      for (const m of readFileSync(file, 'utf8').matchAll(PHRASE)) {
        found += 1;
        const phrase = (m[1] ?? m[2]).replace(/\\(.)/g, '$1');
        if (!listed.has(phrase)) missing.push(`${relative(root, file)}: ${phrase}`);
      }
    }
    expect(missing).toEqual([]);
    expect(found).toBeGreaterThan(10);
  });
});
