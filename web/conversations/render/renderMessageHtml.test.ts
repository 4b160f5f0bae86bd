// @vitest-environment jsdom
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { renderMessageHtml } from './renderMessageHtml';
import { ALLOWED_ATTRIBUTES, sanitizeBodyHtml } from './sanitize';

const KNOWN = new Set(['bob', 'helper', '민수', '지수님', 'ann.lee']);
const isKnown = (h: string) => KNOWN.has(h);
const isAgent = (h: string) => h === 'helper';
const render = (md: string, titles: Record<string, string> = {}) =>
  renderMessageHtml(md, isAgent, (id) => titles[id], isKnown);

function dom(html: string): HTMLElement {
  const div = document.createElement('div');
  div.innerHTML = html;
  return div;
}

describe('Markdown', () => {
  it('renders tables, strikethrough, autolinks, smart quotes and breaks; raw HTML stays text', () => {
    const html = render(
      '| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~ "quoted" it\'s\nnext <b>raw</b> example.com a@b.co 10.0.0.1',
    );
    const root = dom(html);
    expect(root.querySelector('table td')?.textContent).toBe('1');
    expect(root.querySelector('s')?.textContent).toBe('gone');
    expect(html).toContain('“quoted” it’s<br>');
    expect(root.querySelector('b')).toBeNull();
    expect(root.textContent).toContain('<b>raw</b>');
    const links = [...root.querySelectorAll('a')].map((a) => a.getAttribute('href'));
    // A link written without a scheme is an https one; one written as http stays as written.
    expect(links).toEqual(['https://example.com', 'mailto:a@b.co']);
    expect(dom(render('see http://example.com')).querySelector('a')?.getAttribute('href')).toBe(
      'http://example.com',
    );
    for (const a of root.querySelectorAll('a')) {
      expect(a.getAttribute('target')).toBe('_blank');
      expect(a.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });

  it.each([
    '[x](javascript:alert(1))',
    '[x](JaVaScRiPt:alert(1))',
    '[x](&#106;avascript:alert(1))',
    '[x](vbscript:msgbox)',
    '[x](file:///etc/passwd)',
    '[x](data:text/html;base64,PHNjcmlwdD4=)',
    '<javascript:alert(1)>',
  ])('makes no link for %s', (md) => {
    expect(dom(render(md)).querySelector('a')).toBeNull();
  });

  it('shows nothing for a Markdown image and labels fences without highlighting', () => {
    const root = dom(render('![i](https://example.com/x.png)\n\n```python\nx = 1\n```'));
    expect(root.querySelector('img')?.getAttribute('src') ?? null).toBeNull();
    expect(root.querySelector('pre code')?.className).toBe('language-python');
    expect(root.querySelector('pre code span')).toBeNull();
  });
});

describe('mentions', () => {
  // [body, expected HTML of the paragraph's content]
  const cases: [string, string][] = [
    ['hi @bob', 'hi <span class="mention">@bob</span>'],
    ['@helper look', '<span class="mention agent">@helper</span> look'],
    [
      '@everyone @channel',
      '<span class="mention everyone">@everyone</span> <span class="mention everyone">@channel</span>',
    ],
    ['@stranger', '<span class="mention">@stranger</span>'],
    ['@BOB', '<span class="mention">@BOB</span>'],
    ['(@bob).', '(<span class="mention">@bob</span>).'],
    ['@bob_ and @ann.lee.', '<span class="mention">@bob</span>_ and <span class="mention">@ann.lee</span>.'],
    ['@민수님 안녕', '<span class="mention">@민수</span>님 안녕'],
    ['@민수에게서', '<span class="mention">@민수</span>에게서'],
    ['@민수님이', '<span class="mention">@민수</span>님이'], // two particles, two passes
    ['@지수님', '<span class="mention">@지수님</span>'], // the handle itself wins over a stripped form
    ['“@bob”', '“<span class="mention">@bob</span>”'],
    ['"@bob"', '“<span class="mention">@bob</span>”'],
    ['<@bob>', '&lt;<span class="mention">@bob</span>&gt;'],
    ['a@bob', 'a@bob'],
    ['@b', '@b'],
    ['@_bob', '@_bob'],
    [`@${'x'.repeat(41)}`, `@${'x'.repeat(41)}`],
  ];
  it.each(cases)('%s', (md, expected) => {
    expect(render(md)).toBe(`<p>${expected}</p>\n`);
  });

  it('marks mentions inside code and links too', () => {
    const root = dom(render('`@bob` [@bob](https://example.com)'));
    expect(root.querySelectorAll('span.mention')).toHaveLength(2);
  });
});

describe('id chips', () => {
  const task = 'task_abcdefghijkl';
  it('turns ids into chips, outside links only', () => {
    const long = 'A'.repeat(70);
    const root = dom(
      render(
        `${task} ap_abcdefghijkl goal_abcdefghijkl art_abcdefghijkl m_abcdefghijklmnop ${'ab'.repeat(20)} [${task}](https://example.com)`,
        { [task]: long },
      ),
    );
    const chips = [...root.querySelectorAll('.idchip, code.hash')].map((e) => [
      e.className,
      e.getAttribute('href'),
      e.textContent,
    ]);
    expect(chips).toEqual([
      ['idchip task', `/board?task=${task}`, `◇ ${'A'.repeat(57)}…`],
      ['idchip approval', '/approvals', '✓ approval'],
      ['idchip goal', '/goals', '◎ goal'],
      ['idchip', null, '▤ file'],
      ['idchip', null, '▸ message'],
      ['hash', null, 'abababab…'],
    ]);
    expect(root.querySelector('a[href="https://example.com"]')?.textContent).toBe(task);
    expect(root.querySelector('.idchip.task')?.getAttribute('target')).toBeNull();
  });

  it('unwraps inline code holding only a chip, escapes titles and needs whole words', () => {
    const root = dom(
      render(`\`${task}\` \`see ${task}\` x${task} task_short`, { [task]: '<img src=x onerror=alert(1)>' }),
    );
    const chips = root.querySelectorAll('.idchip.task');
    expect(chips[0]!.parentElement!.tagName).toBe('P');
    expect(chips[1]!.parentElement!.tagName).toBe('CODE');
    expect(chips).toHaveLength(2);
    expect(root.querySelector('img')).toBeNull();
    expect(chips[0]!.textContent).toBe('◇ <img src=x onerror=alert(1)>');
  });

  it('reads "task card" for a task not in the list', () => {
    expect(dom(render(task)).querySelector('.idchip')?.textContent).toBe('◇ task card');
  });
});

describe('sanitising', () => {
  it('keeps only the table alignment the renderer writes in a style attribute', () => {
    const root = dom(render('| a |\n|:-:|\n| 1 |'));
    expect(root.querySelector('td')?.getAttribute('style')).toBe('text-align:center');
    const hostile = sanitizeBodyHtml(
      '<a href="https://x.test" style="position:fixed;inset:0;z-index:99999;background:url(https://t.example/p.gif)">x</a>' +
        '<td style="text-align:center;color:red">y</td>',
    );
    expect(hostile).not.toContain('style=');
  });

  it('never lets an attribute outside the allowed list through, whatever the Markdown', () => {
    const pieces = [
      '<',
      '>',
      '"',
      "'",
      '=',
      '[',
      ']',
      '(',
      ')',
      '`',
      '*',
      '_',
      '~',
      '|',
      '\n',
      ' ',
      '@',
      '&',
      '#',
      ';',
      ':',
      '/',
      'a',
      'href',
      'onerror',
      'src',
      'style',
      'data-x',
      'aria-label',
      'javascript',
      'task_abcdefghijkl',
      '@bob',
      'svg',
      'img',
      'https://x.com',
      '```',
      '!',
      '\\',
    ];
    const allowed = new Set(ALLOWED_ATTRIBUTES);
    fc.assert(
      fc.property(
        fc.array(fc.oneof(fc.constantFrom(...pieces), fc.string({ maxLength: 4 })), { maxLength: 40 }),
        (parts) => {
          const root = dom(render(parts.join('')));
          for (const element of root.querySelectorAll('*')) {
            for (const attribute of element.attributes) expect(allowed.has(attribute.name)).toBe(true);
          }
        },
      ),
      { numRuns: 200 },
    );
  }, 120_000);
});
