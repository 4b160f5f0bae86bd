// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { BODY_HTML_CACHE_SIZE, bodyHtml } from './bodyHtmlCache';
import { renderMessageHtml } from './renderMessageHtml';

vi.mock('./renderMessageHtml', async (original) => {
  const real = await original<typeof import('./renderMessageHtml')>();
  return { ...real, renderMessageHtml: vi.fn(real.renderMessageHtml) };
});
const rendered = vi.mocked(renderMessageHtml);

// Each case uses its own texts: the cache lives as long as the module.
describe('rendered body cache', () => {
  const known = (h: string) => h === 'helper' || h === 'bob';
  const agents = (h: string) => h === 'helper';

  it('renders a text once while the text and the handle tests stay the same', () => {
    rendered.mockClear();
    const first = bodyHtml('**hello** @bob once', agents, undefined, known);
    const again = bodyHtml('**hello** @bob once', agents, undefined, known);
    expect(again).toBe(first);
    expect(rendered).toHaveBeenCalledTimes(1);
  });

  it('never answers with HTML drawn for other handle tests', () => {
    expect(bodyHtml('see @helper', agents, undefined, known)).toContain('mention agent');
    // The directory changed: new tests in which helper is a person now.
    const asPerson = bodyHtml('see @helper', (h) => h === 'nobody', undefined, known);
    expect(asPerson).not.toContain('agent');
    expect(asPerson).toContain('class="mention"');
    // Back to the earlier tests: drawn as an agent again, not as the last answer for that text.
    expect(bodyHtml('see @helper', agents, undefined, known)).toContain('mention agent');
  });

  it('forgets the least recently used text beyond its size, keeping the ones still drawn', () => {
    bodyHtml('kept while scrolling', agents, undefined, known);
    for (let i = 0; i < BODY_HTML_CACHE_SIZE; i += 1) {
      bodyHtml(`filler ${i}`, agents, undefined, known);
      if (i % 100 === 0) bodyHtml('kept while scrolling', agents, undefined, known);
    }
    rendered.mockClear();
    bodyHtml('kept while scrolling', agents, undefined, known);
    expect(rendered).not.toHaveBeenCalled();
    bodyHtml('filler 0', agents, undefined, known);
    expect(rendered).toHaveBeenCalledTimes(1);
  });
});
