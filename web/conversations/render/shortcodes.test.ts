// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import github from 'emojibase-data/en/shortcodes/github.json';
import { renderMessageHtml } from './renderMessageHtml';
import { buildShortcodeTable, shortcodeMatches } from './shortcodes';

const table = buildShortcodeTable(github as Record<string, string | string[]>);
const render = (md: string) => renderMessageHtml(md, undefined, undefined, undefined, table.lookup);
const text = (html: string) => {
  const div = document.createElement('div');
  div.innerHTML = html;
  return div.textContent?.trim();
};

describe('emoji shortcodes', () => {
  it.each([
    ['a known shortcode', 'launch :rocket: now', 'launch 🚀 now'],
    ['several, side by side', ':tada::+1:', '🎉👍'],
    ['a symbol drawn as text by default gets the emoji form', ':heart:', '❤️'],
    ['a keycap', ':hash:', '#️⃣'],
    ['an unknown name stays as written', ':not_an_emoji:', ':not_an_emoji:'],
    ['a time of day is not a shortcode', 'at 10:30:45', 'at 10:30:45'],
    ['inline code keeps what was typed', '`:rocket:`', ':rocket:'],
    ['a code block keeps what was typed', '```\n:rocket:\n```', ':rocket:'],
  ])('%s', (_name, md, shown) => {
    expect(text(render(md))).toBe(shown);
  });

  it('leaves shortcodes alone until the table is there', () => {
    expect(text(renderMessageHtml(':rocket:'))).toBe(':rocket:');
  });

  it('offers names starting with what was typed first, then names holding it after an underscore', () => {
    const names = shortcodeMatches(table, 'ta').map((m) => m.name);
    expect(names).toContain('tada');
    expect(names.every((n) => n.startsWith('ta'))).toBe(true);
    const hearts = shortcodeMatches(table, 'heart', 20).map((m) => m.name);
    expect(hearts[0]).toBe('heart');
    expect(hearts).toContain('broken_heart');
    expect(hearts.indexOf('heart_eyes')).toBeLessThan(hearts.indexOf('broken_heart'));
    expect(shortcodeMatches(table, 'rocket')).toEqual([{ name: 'rocket', emoji: '🚀' }]);
  });
});
