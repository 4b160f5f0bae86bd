// Image cards, preview targets and data, mention extraction, sizes, times and the plain-text clean-up.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api';
import { segmentBody, validateImageCard } from './imageCards';
import { humanizeInternalRefs } from './humanize';
import { LinkPreviewCache, previewUrls, validatePreview } from './linkPreviews';
import { extractMentionIds } from './mentions';
import { formatAttachmentSize, formatFileListSize } from './sizes';
import { dayLabel, messageTime } from './times';

const card = (n: number) => ({ url: `https://img.example.com/${n}.png` });
const block = (json: unknown, fence = '```image-cards') => `${fence}\n${JSON.stringify(json)}\n\`\`\`\n`;

describe('image-card blocks', () => {
  it('keeps at most 8 distinct valid cards and drops blank text around blocks', () => {
    const cards = [
      card(1),
      card(1),
      { url: 'http://img.example.com/x.png' },
      ...Array.from({ length: 10 }, (_, i) => card(i + 2)),
    ];
    const segments = segmentBody(
      `intro\n${block(cards)}  \n\n${block({ cards: [card(1)] }, '   ```IMAGE-CARDS')}outro`,
    );
    expect(segments.map((s) => s.kind)).toEqual(['text', 'cards', 'cards', 'text']);
    const first = segments[1]!;
    expect(first.kind === 'cards' && first.cards.map((c) => c.url)).toEqual(
      [1, 2, 3, 4, 5, 6, 7, 8].map((n) => card(n).url),
    );
  });

  it.each([
    ['invalid JSON', '```image-cards\n[{]\n```\n'],
    ['no valid card', block([{ url: 'https://localhost/x.png' }])],
    ['an unclosed block', '```image-cards\n[{"url":"https://a.example.com/x.png"}]\n'],
    ['another language', block([card(1)], '```json')],
    ['a fence indented four spaces', block([card(1)], '    ```image-cards')],
    ['a tilde fence', '~~~image-cards\n[{"url":"https://a.example.com/x.png"}]\n~~~\n'],
  ])('leaves %s as text', (_name, body) => {
    expect(segmentBody(body)).toEqual([{ kind: 'text', text: body }]);
  });

  it('a card block inside another fence stays text', () => {
    const body = '````md\n' + block([card(1)]) + '````\n';
    expect(segmentBody(body)).toEqual([{ kind: 'text', text: body }]);
  });

  it.each([
    ['https://a.example.com/x.png', true],
    ['  https://A.Example.COM/x.png?q=1#f\n', true],
    ['https://example.com:443/x', true],
    ['https://xn--bcher-kva.xn--p1ai/x', true],
    ['https://example.com:8443/x', false],
    ['https://user@example.com/x', false],
    ['https://printer.local/x', false],
    ['https://intranet/x', false],
    ['https://wiki.corp/x', false],
    ['https://10.0.0.1/x', false],
    ['https://-bad.example.com/x', false],
    ['https://example.c/x', false],
    ['https://example.com/a b', false],
    ['http://example.com/x', false],
    ['javascript:alert(1)//https://example.com', false],
    [`https://example.com/?${'q'.repeat(513)}`, false],
    [`https://example.com/${'p'.repeat(2030)}`, false],
  ])('card url %# valid: %s', (url, ok) => {
    expect(validateImageCard({ url }) !== null).toBe(ok);
  });

  it('trims and cuts texts and keeps only a safe link', () => {
    expect(
      validateImageCard({
        url: card(1).url,
        title: ` ${'t'.repeat(90)} `,
        source: '  ',
        alt: 5,
        link: 'https://localhost/x',
      }),
    ).toEqual({
      url: card(1).url,
      title: 't'.repeat(80),
    });
  });
});

describe('link previews', () => {
  it('picks up to three distinct outside web links, fragments removed', () => {
    const body =
      'see https://a.example.com/x#one and https://a.example.com/x#two, http://b.example.com, https://app.test.example/own https://10.0.0.1/ https://c.example.com:8080/ https://d.example.com https://e.example.com';
    expect(previewUrls(body, ['https://app.test.example'])).toEqual([
      'https://a.example.com/x',
      'http://b.example.com',
      'https://d.example.com',
    ]);
  });

  it('validates and cleans what the server answered', () => {
    expect(
      validatePreview({
        host: 'News.Example.com',
        title: ' A\u202Etitle\u0000  with\u0085space ',
        siteName: 'x'.repeat(70),
        image: 'http://x.com/a.png',
      }),
    ).toEqual({
      host: 'news.example.com',
      title: 'Atitle with space',
      siteName: 'x'.repeat(60),
    });
    for (const host of ['a.com:80', 'u@a.com', 'a.com/x', 'localhost', '127.0.0.1'])
      expect(validatePreview({ host, title: 't' })).toBeNull();
    expect(validatePreview({ host: 'a.example.com', description: 'only a description' })).toBeNull();
  });

  it('caches per URL with a shorter life for untitled answers, and switches off when the server says so', async () => {
    let now = 0;
    const load = vi.fn(async (url: string) =>
      url.includes('titled')
        ? { host: 'a.example.com', title: 'T' }
        : { host: 'a.example.com', siteName: 'S' },
    );
    const cache = new LinkPreviewCache(load, () => now);
    await Promise.all([
      cache.lookup('https://a.example.com/titled'),
      cache.lookup('https://a.example.com/titled'),
    ]);
    await cache.lookup('https://a.example.com/plain');
    expect(load).toHaveBeenCalledTimes(2);
    now = 300_001;
    await cache.lookup('https://a.example.com/titled');
    await cache.lookup('https://a.example.com/plain');
    expect(load).toHaveBeenCalledTimes(3);

    const off = new LinkPreviewCache(async () => {
      throw new ApiError('link_preview_disabled', 403, {});
    });
    expect(await off.lookup('https://a.example.com/')).toBeNull();
    expect(off.isDisabled).toBe(true);
  });
});

describe('extractMentionIds', () => {
  const directory = [
    { memberId: 'm1', handle: 'Bob' },
    { memberId: 'm2', handle: '민수' },
    { memberId: 'm3', handle: 'ann' },
    { memberId: null, handle: 'ghost' },
  ];
  it.each([
    ['@bob and @bob again, @민수님', ['m1', 'm2']],
    ['@everyone', ['m1', 'm2', 'm3']],
    ['me@ann.com (@ann). @ghost @nobody', ['m3']],
    ['@ann;@bob', ['m3']], // ";" is a boundary only in HTML text
  ])('%s', (text, ids) => {
    expect(extractMentionIds(text, directory, 'm2').filter((id) => id !== 'm2')).toEqual(
      ids.filter((id) => id !== 'm2'),
    );
    expect(extractMentionIds(text, directory, 'm2')).not.toContain('m2');
  });
});

describe('sizes', () => {
  it.each([
    [undefined, '', ''],
    [-1, '', ''],
    [0, '0 B', '0 B'],
    [1023, '1023 B', '1023 B'],
    [1024, '1 KB', '1.0 KB'],
    [1536, '2 KB', '1.5 KB'],
    [1024 * 1024 - 1, '1024 KB', '1024.0 KB'],
    [1024 * 1024, '1.0 MB', '1.0 MB'],
    [9.94 * 1024 * 1024, '9.9 MB', '9.9 MB'],
    [10 * 1024 * 1024, '10 MB', '10.0 MB'],
    [1.5 * 1024 ** 3, '1536 MB', '1.50 GB'],
  ])('%s bytes: %j on attachments, %j on the file list', (size, attachment, list) => {
    expect(formatAttachmentSize(size)).toBe(attachment);
    if (size !== undefined && size >= 0) expect(formatFileListSize(size)).toBe(list);
  });
});

describe('times', () => {
  afterEach(() => vi.useRealTimers());
  const at = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
  it.each([
    [at(2026, 3, 10, 9, 5), at(2026, 3, 10, 23), '09:05 AM', 'Today'],
    [at(2026, 3, 9, 23, 59), at(2026, 3, 10, 0, 1), '1d ago', 'Yesterday'],
    [at(2026, 3, 4), at(2026, 3, 10), '6d ago', 'Wed, Mar 4'],
    [at(2026, 3, 2), at(2026, 3, 10), 'Mar 2', 'Mon, Mar 2'],
    [at(2025, 12, 30), at(2026, 1, 10), 'Dec 30, 2025', 'Tue, Dec 30'],
    [at(2026, 3, 11), at(2026, 3, 10), '12:00 PM', 'Wed, Mar 11'],
  ])('%s seen at %s', (ts, now, time, day) => {
    expect(messageTime(ts, now, 'en')).toBe(time);
    expect(dayLabel(ts, now, 'en')).toBe(day);
  });
});

describe('humanizeInternalRefs', () => {
  it.each([
    ['', ''],
    ['Done with task_abcdefghijkl and ap_abcdefghijkl.', 'Done with this card and an approval.'],
    [
      'See goal_abcdefghijkl, art_abcdefghijkl and m_abcdefghijklmnop',
      'See this goal, the attached file and an earlier message',
    ],
    [`commit ${'a1'.repeat(20)} landed`, 'commit a1a1a1a1… landed'],
    ['wrote /workspace/out/report.md and (/tmp/x.log)', 'wrote report.md and (x.log)'],
    ['saved in /opt/data now', 'saved in now'],
    ['open http://localhost:8080/app or 127.0.0.1', 'open the server or the server'],
    ['Listening on port 8080 now', 'Listening now'],
    ['server at PORT 3000 :8080 (::443)', 'server'],
    ['a ( ) b  ,  c\n\n\n\nd', 'a b, c\n\nd'],
    ['mytask_abcdefghijkl stays', 'mytask_abcdefghijkl stays'],
  ])('%j', (input, expected) => {
    expect(humanizeInternalRefs(input)).toBe(expected);
  });
});
