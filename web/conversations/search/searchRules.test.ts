// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { matchPath, SearchCache, splitExcerpt, type SearchMatch } from './searchRules';

const M = '\u2063';

describe('splitExcerpt', () => {
  it.each([
    ['plain text', [['plain text', false]]],
    [
      `a ${M}hit${M} b`,
      [
        ['a ', false],
        ['hit', true],
        [' b', false],
      ],
    ],
    [
      `${M}one${M} and ${M}two${M}`,
      [
        ['one', true],
        [' and ', false],
        ['two', true],
      ],
    ],
    [
      `<b>${M}&x${M}</b>`,
      [
        ['<b>', false],
        ['&x', true],
        ['</b>', false],
      ],
    ],
    [
      `open ${M}end`,
      [
        ['open ', false],
        ['end', true],
      ],
    ],
  ])('%j', (excerpt, parts) => {
    expect(splitExcerpt(excerpt).map((p) => [p.text, p.hit])).toEqual(parts);
  });
});

describe('matchPath', () => {
  const match = (conversation: SearchMatch['conversation']): SearchMatch => ({
    id: 'm 1',
    ts: '2026-01-01T00:00:00Z',
    bodyMd: '',
    conversation,
  });
  it.each([
    ['channel', match({ id: 'c1', kind: 'channel', name: 'x' }), '/c/c1?m=m%201'],
    ['dm', match({ id: 'c2', kind: 'dm', otherMemberId: 'mB' }), '/d/mB?m=m%201'],
    ['note to self', match({ id: 'c3', kind: 'dm' }), '/d/mMe?m=m%201'],
    ['no conversation', match(null), null],
  ])('%s', (_name, m, path) => {
    expect(matchPath(m, 'mMe')).toBe(path);
  });
});

describe('SearchCache', () => {
  const hit = (id: string): SearchMatch[] => [{ id, ts: '', bodyMd: '' }];

  it('forgets everything when the account or workspace changes', () => {
    const cache = new SearchCache();
    cache.set('u1|ws1', 'budget', hit('a'));
    expect(cache.get('u1|ws1', 'budget')).toEqual(hit('a'));
    expect(cache.get('u1|ws2', 'budget')).toBeUndefined();
    // Coming back does not revive the old team's answers either.
    expect(cache.get('u1|ws1', 'budget')).toBeUndefined();
    cache.set('u1|ws1', 'budget', hit('a'));
    expect(cache.get('u2|ws1', 'budget')).toBeUndefined();
  });

  it('keeps the most recent queries up to its limit', () => {
    const cache = new SearchCache(3);
    for (const q of ['q1', 'q2', 'q3']) cache.set('s', q, hit(q));
    cache.set('s', 'q1', hit('q1b'));
    cache.set('s', 'q4', hit('q4'));
    expect(['q1', 'q2', 'q3', 'q4'].map((q) => cache.get('s', q)?.[0]?.id)).toEqual([
      'q1b',
      undefined,
      'q3',
      'q4',
    ]);
  });
});

describe('Excerpt rendering', () => {
  it('wraps each hit in a mark and shows markup as text', async () => {
    const { render } = await import('@testing-library/react');
    const { createElement } = await import('react');
    const { Excerpt } = await import('./SearchBox');
    const { container } = render(
      createElement(Excerpt, { text: `<img src=x onerror=alert(1)> ${M}one${M} & ${M}"two"${M}` }),
    );
    expect([...container.querySelectorAll('mark')].map((m) => m.textContent)).toEqual(['one', '"two"']);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror=alert(1)> one & "two"');
  });
});
