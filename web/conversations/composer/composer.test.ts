// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { ClientMessageIdSource, newClientMessageId } from './clientMessageId';
import {
  DRAFT_MAX_AGE_MS,
  DRAFT_MAX_CHARS,
  DRAFT_WRITE_DELAY_MS,
  DraftStore,
  DraftWriter,
} from './draftStore';
import { applyFormat, insertText, type FormatAction, type TextEdit } from './formatting';
import { composerKeyAction, moveSelection, type ComposerKey } from './keys';
import { applyMention, detectMention, mentionCandidates, selectedMentionIndex } from './mentions';
import { appendToDraft } from './prefill';

/** "|" marks a caret, "[" and "]" a selection. */
function parse(marked: string): TextEdit {
  const caret = marked.indexOf('|');
  if (caret >= 0) return { text: marked.replace('|', ''), start: caret, end: caret };
  const start = marked.indexOf('[');
  const end = marked.indexOf(']') - 1;
  return { text: marked.replace('[', '').replace(']', ''), start, end };
}
function show(edit: TextEdit): string {
  const { text, start, end } = edit;
  if (start === end) return `${text.slice(0, start)}|${text.slice(start)}`;
  return `${text.slice(0, start)}[${text.slice(start, end)}]${text.slice(end)}`;
}

describe('formatting actions', () => {
  it.each<[FormatAction, string, string]>([
    ['bold', 'say |', 'say **[text]**'],
    ['bold', 'say [hi] now', 'say **[hi]** now'],
    ['italic', '[x]', '*[x]*'],
    ['code', 'run |', 'run `[text]`'],
    ['link', 'see [docs]', 'see [docs]([url])'],
    ['link', '|', '[text]([url])'],
    ['list', 'o[ne\n- two]', '- o[ne\n- two]'],
    ['list', 'a\nb[c\nd]e\nf', 'a\n- b[c\n- d]e\nf'],
    ['list', '- a|', '- a|'],
  ])('%s: %j → %j', (action, before, after) => {
    expect(show(applyFormat(parse(before), action))).toBe(after);
  });

  it('inserts at the caret, replacing a selection', () => {
    expect(show(insertText(parse('hi [there]'), '🎉'))).toBe('hi 🎉|');
  });
});

describe('mention detection', () => {
  it.each([
    ['@|', { q: '', at: 0 }],
    ['hi @Hel|', { q: 'hel', at: 3 }],
    ['(@he|', { q: 'he', at: 1 }],
    ['“@ab|', { q: 'ab', at: 1 }],
    ['<@a.b-c_d|', { q: 'a.b-c_d', at: 1 }],
    ['@김철|', { q: '김철', at: 0 }],
    ['mail@he|', null],
    ['@he llo|', null],
    ['@he!|', null],
    ['no at|', null],
  ])('%j → %j', (marked, query) => {
    const { text, start } = parse(marked);
    expect(detectMention(text, start)).toEqual(query);
  });
});

describe('mention candidates and picking', () => {
  const directory = [
    { id: 'u1', memberId: 'm1', name: 'Helen', handle: 'helen', kind: 'user' as const },
    { id: 'a1', memberId: 'm2', name: 'Helper', handle: 'Helper', kind: 'agent' as const },
    { id: 'u3', memberId: 'm3', name: 'Ed', handle: 'ed', kind: 'user' as const },
  ];

  it('offers the broadcast entry first, then directory handles by normalised prefix', () => {
    expect(mentionCandidates('', directory, 'Everyone').map((c) => c.handle)).toEqual([
      'everyone',
      'helen',
      'Helper',
      'ed',
    ]);
    expect(mentionCandidates('help', directory, 'Everyone')).toEqual([
      { memberId: 'm2', handle: 'Helper', name: 'Helper', kind: 'agent' },
    ]);
    const many = Array.from({ length: 20 }, (_, i) => ({
      id: `x${i}`,
      memberId: `x${i}`,
      name: 'X',
      handle: `x${i}`,
      kind: 'user' as const,
    }));
    expect(mentionCandidates('', many, 'Everyone')).toHaveLength(9);
  });

  it('selects the member picked last when offered, else the first row', () => {
    const rows = mentionCandidates('he', directory, 'Everyone');
    expect(selectedMentionIndex(rows, 'm2')).toBe(1);
    expect(selectedMentionIndex(rows, 'm3')).toBe(0);
    expect(selectedMentionIndex(rows, null)).toBe(0);
  });

  it.each([
    ['@hel|', 'helper', '@helper |'],
    ['hi @he|lxyz tail', 'helper', 'hi @helper |tail'],
    ['hi @he|lxyz  tail', 'helper', 'hi @helper | tail'],
    ['(@|)', 'ed', '(@ed |)'],
  ])('%j picking %s → %j', (marked, handle, after) => {
    const { text, start } = parse(marked);
    const query = detectMention(text, start);
    expect(query).not.toBeNull();
    const result = applyMention(text, query!, handle);
    expect(show({ text: result.text, start: result.caret, end: result.caret })).toBe(after);
  });
});

describe('composer keys', () => {
  const key = (k: string, mods: Partial<ComposerKey> = {}): ComposerKey => ({
    key: k,
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    ...mods,
  });
  it.each<[string, ComposerKey, boolean, string]>([
    ['Enter sends', key('Enter'), false, 'send'],
    ['Shift+Enter is a line break', key('Enter', { shiftKey: true }), false, 'none'],
    ['Enter during composition does nothing', key('Enter', { isComposing: true }), false, 'none'],
    ['the IME key code does nothing', key('Process', { keyCode: 229 }), true, 'none'],
    ['Ctrl+B is bold', key('b', { ctrlKey: true }), false, 'format:bold'],
    ['⌘+K is a link, not search', key('k', { metaKey: true }), false, 'format:link'],
    ['Ctrl+E is code', key('E', { ctrlKey: true }), false, 'format:code'],
    ['Ctrl+Shift+B is left alone', key('b', { ctrlKey: true, shiftKey: true }), false, 'none'],
    ['Down in the menu moves', key('ArrowDown'), true, 'menuMove:1'],
    ['Up in the menu moves', key('ArrowUp'), true, 'menuMove:-1'],
    ['Tab in the menu picks', key('Tab'), true, 'menuPick'],
    ['Enter in the menu picks instead of sending', key('Enter'), true, 'menuPick'],
    ['Escape closes the menu', key('Escape'), true, 'menuClose'],
    ['Tab without a menu is left alone', key('Tab'), false, 'none'],
  ])('%s', (_name, event, menuOpen, expected) => {
    const action = composerKeyAction(event, menuOpen);
    const text =
      action.kind === 'format'
        ? `format:${action.action}`
        : action.kind === 'menuMove'
          ? `menuMove:${action.delta}`
          : action.kind;
    expect(text).toBe(expected);
  });

  it('wraps the menu selection at both ends', () => {
    expect([moveSelection(2, 1, 3), moveSelection(0, -1, 3), moveSelection(1, 1, 3)]).toEqual([0, 2, 2]);
  });
});

describe('DraftStore', () => {
  it('stores, reads back and removes an emptied draft', () => {
    DraftStore.write('c1', 'hello');
    expect(JSON.parse(window.localStorage.getItem('bw:draft:c1')!)).toMatchObject({ body: 'hello' });
    expect(DraftStore.read('c1')).toBe('hello');
    DraftStore.write('c1', '');
    expect(window.localStorage.getItem('bw:draft:c1')).toBeNull();
  });

  it('keeps the previous draft when the text is too long', () => {
    DraftStore.write('c1', 'short');
    DraftStore.write('c1', 'x'.repeat(DRAFT_MAX_CHARS + 1));
    expect(DraftStore.read('c1')).toBe('short');
    DraftStore.write('c1', 'y'.repeat(DRAFT_MAX_CHARS));
    expect(DraftStore.read('c1')).toHaveLength(DRAFT_MAX_CHARS);
  });

  it.each(['not json', '{"body":5}', '{"body":""}', 'null', '"text"'])('reads %s as no draft', (raw) => {
    window.localStorage.setItem('bw:draft:c2', raw);
    expect(DraftStore.read('c2')).toBe('');
  });
  it('drops drafts untouched for a month at start, and dates the undated ones so they go a month later', () => {
    const now = Date.UTC(2026, 11, 1);
    const raw = {
      fresh: JSON.stringify({ body: 'keep', at: now - 1000 }),
      stale: JSON.stringify({ body: 'old', at: now - DRAFT_MAX_AGE_MS - 1 }),
      undated: JSON.stringify({ body: 'from before' }),
      broken: 'not json',
    };
    for (const [scope, value] of Object.entries(raw)) window.localStorage.setItem(`bw:draft:${scope}`, value);
    window.localStorage.setItem('other', 'untouched');
    DraftStore.prune(now);
    expect(['fresh', 'stale', 'undated', 'broken'].map((s) => DraftStore.read(s))).toEqual([
      'keep',
      '',
      'from before',
      '',
    ]);
    expect(window.localStorage.getItem('bw:draft:broken')).toBeNull();
    expect(window.localStorage.getItem('other')).toBe('untouched');
    DraftStore.prune(now + DRAFT_MAX_AGE_MS + 1);
    expect(DraftStore.read('undated')).toBe('');
  });

  it('writes a burst of typing once, reads back what is not written yet, and flushes on request', () => {
    vi.useFakeTimers();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    try {
      for (const text of ['h', 'he', 'hel', 'hello']) DraftWriter.write('c3', text);
      expect(DraftStore.read('c3')).toBe('hello');
      expect(setItem).not.toHaveBeenCalled();
      vi.advanceTimersByTime(DRAFT_WRITE_DELAY_MS);
      expect(setItem).toHaveBeenCalledTimes(1);
      DraftWriter.write('c3', 'hello there');
      DraftWriter.flush();
      expect(JSON.parse(window.localStorage.getItem('bw:draft:c3')!)).toMatchObject({ body: 'hello there' });
      // Clearing after a send also drops what was still waiting to be written.
      DraftWriter.write('c3', 'late keystroke');
      DraftStore.clear('c3');
      vi.advanceTimersByTime(DRAFT_WRITE_DELAY_MS);
      expect(window.localStorage.getItem('bw:draft:c3')).toBeNull();
    } finally {
      setItem.mockRestore();
      vi.useRealTimers();
    }
  });
});

describe('ClientMessageIdSource', () => {
  it('reuses the id for an unchanged retry and makes a new one after success or a change', () => {
    let n = 0;
    const source = new ClientMessageIdSource(
      () => `${String(++n).padStart(8, '0')}-BBBB-4CCC-8DDD-AAAAAAAAAAAA`,
    );
    const first = source.next('c1', 'hi', ['k1']);
    expect(first).toBe('m_00000001bbbb4ccc8dddaaaaaaaaaa');
    expect(first).toHaveLength(32);
    expect(source.next('c1', 'hi', ['k1'])).toBe(first);
    expect(source.next('c1', 'hi', ['k2'])).not.toBe(first);
    const second = source.next('c1', 'hi', ['k2']);
    source.complete();
    expect(source.next('c1', 'hi', ['k2'])).not.toBe(second);
  });

  it('falls back to getRandomValues where randomUUID is missing', () => {
    const original = globalThis.crypto.randomUUID;
    Object.defineProperty(globalThis.crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 50 }, () => newClientMessageId()));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(/^m_[0-9a-f]{12}4[0-9a-f]{17}$/);
    } finally {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: original, configurable: true });
    }
  });
});

describe('appending a prefill to the draft', () => {
  const text = 'Turn this note into three short to-dos.';
  it.each<[string, string, string | undefined, string]>([
    ['an empty draft becomes the text', '', '\n\n', text],
    ['a blank draft becomes the text', '  \n', '\n\n', text],
    ['other content gets a blank line before the text', 'hi', '\n\n', `hi\n\n${text}`],
    ['trailing space of the draft does not widen the gap', 'hi \n', '\n\n', `hi\n\n${text}`],
    ['a draft already ending with the text stays as it is', `hi\n\n${text}\n`, '\n\n', `hi\n\n${text}\n`],
    ['without a separator a space joins them', 'hi', undefined, `hi ${text}`],
  ])('%s', (_name, draft, separator, expected) => {
    expect(appendToDraft(draft, text, separator)).toBe(expected);
  });
});
