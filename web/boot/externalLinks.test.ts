// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as crash from '@/telemetry/crashReporter';
import type { Bridge } from '@/api/bridge';
import { installExternalLinkInterception, openExternal, openExternalFailureMessage } from './externalLinks';

let invoke: ReturnType<typeof vi.fn>;
let remove: () => void;

beforeEach(() => {
  invoke = vi.fn(async () => null);
  remove = installExternalLinkInterception({ invoke, listen: vi.fn() } as unknown as Bridge);
});
afterEach(() => {
  remove();
  document.body.innerHTML = '';
});

function click(html: string, init: MouseEventInit = {}): MouseEvent {
  document.body.innerHTML = html;
  const target = document.querySelector('[data-click]') ?? document.body.firstElementChild!;
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  target.dispatchEvent(event);
  return event;
}

describe('external-link interception', () => {
  it.each([
    ['another https site', '<a href="https://example.test/a?b=1">x</a>', 'https://example.test/a?b=1'],
    [
      'a mail link',
      '<a href="mailto:someone@example.test?subject=Hi">x</a>',
      'mailto:someone@example.test?subject=Hi',
    ],
    ['plain http, asked for over https', '<a href="http://example.test/a">x</a>', 'https://example.test/a'],
    [
      'a file with its token taken out',
      '<a href="https://files.example.test/f/1?ft=secret&v=2">x</a>',
      'https://files.example.test/f/1?v=2',
    ],
    [
      'a click on a child of the anchor',
      '<a href="https://example.test/"><span data-click>x</span></a>',
      'https://example.test/',
    ],
  ])('opens %s in the system browser', (_name, html, url) => {
    const event = click(html);
    expect(event.defaultPrevented).toBe(true);
    expect(invoke).toHaveBeenCalledExactlyOnceWith('open_external', { url });
  });

  it.each([
    ['the page origin', `<a href="${window.location.origin}/c/1">x</a>`, {}],
    ['a download', '<a href="https://example.test/f.zip" download>x</a>', {}],
    ['a middle click', '<a href="https://example.test/">x</a>', { button: 1 }],
    ['no anchor', '<span>x</span>', {}],
  ])('leaves %s to the webview', (_name, html, init) => {
    const event = click(html, init);
    expect(event.defaultPrevented).toBe(false);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('ignores clicks another handler already handled', () => {
    document.body.innerHTML = '<a href="https://example.test/">x</a>';
    const anchor = document.querySelector('a')!;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    // The window's capture phase runs before the document's.
    window.addEventListener('click', (e) => e.preventDefault(), { capture: true, once: true });
    anchor.dispatchEvent(event);
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('openExternal failures', () => {
  it.each([
    [
      'https://example.test:8443/secret/path?token=abc',
      'not_allowed',
      'open_external failed: https://example.test:8443 (not_allowed)',
    ],
    ['mailto:a@example.test', 'open:  no   handler\n', 'open_external failed: mailto: (open: no handler)'],
    ['::not a url', '', 'open_external failed: (not a url)'],
    ['https://x.test/', 'e'.repeat(100), `open_external failed: https://x.test (${'e'.repeat(80)})`],
  ])('reports %s without the full URL', (url, error, message) => {
    expect(openExternalFailureMessage(url, error)).toBe(message);
  });

  it('reports the failure and answers false', async () => {
    const report = vi.spyOn(crash, 'reportError').mockReturnValue(true);
    const bridge = { invoke: () => Promise.reject(new Error('not_allowed')) } as unknown as Bridge;
    await expect(openExternal(bridge, 'https://example.test/p')).resolves.toBe(false);
    expect(report).toHaveBeenCalledWith(
      'error',
      'OpenExternalError',
      'open_external failed: https://example.test (not_allowed)',
      '',
    );
  });
});
