// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildSettings } from './buildSettings';
import { fileTokens } from './fileTokens';
import { mediaUrl } from './media';
import { absoluteServerUrl, apiBase, eventsUrl, serverOrigin, setServerOrigin, streamUrl } from './origin';

const saved = { ...buildSettings };

afterEach(() => {
  setServerOrigin(null);
  Object.assign(buildSettings, saved);
  fileTokens.stop();
  vi.unstubAllGlobals();
});

describe('server-origin acceptance', () => {
  it.each([
    ['https://chat.example.test', 'https://chat.example.test'],
    ['https://chat.example.test/', 'https://chat.example.test'],
    ['HTTPS://Chat.Example.Test', 'https://chat.example.test'],
    ['https://example.test:443/', 'https://example.test'],
    ['https://example.test:8443', 'https://example.test:8443'],
    ['http://localhost:5183', 'http://localhost:5183'],
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'],
    ['http://[::1]:8080', 'http://[::1]:8080'],
  ])('accepts %s as %s', (text, origin) => {
    expect(setServerOrigin(text)).toBe(true);
    expect(serverOrigin()).toBe(origin);
  });

  it.each([
    'https://example.test/api',
    'https://user@example.test',
    'https://user:pw@example.test',
    'https://example.test/?x=1',
    'https://example.test?',
    'https://example.test#',
    'https://example.test#top',
    'http://example.test',
    'http://localhost.example.test',
    'ftp://example.test',
    'example.test',
    'not a url',
  ])('rejects %s and keeps the previous origin', (text) => {
    setServerOrigin('https://kept.example.test');
    expect(setServerOrigin(text)).toBe(false);
    expect(serverOrigin()).toBe('https://kept.example.test');
  });
});

describe('URL building', () => {
  it('in a browser without build settings uses the page origin and its scheme', () => {
    // jsdom serves the page from http://localhost:3000
    expect(apiBase()).toBe('/api');
    expect(eventsUrl()).toBe(`ws://${window.location.host}/events`);
    expect(streamUrl()).toBe(`http://${window.location.host}/events/stream`);
    expect(absoluteServerUrl('/files/a.png?x=1#frag')).toBe('/files/a.png?x=1');
  });

  it('with a shell origin points every URL at it', () => {
    setServerOrigin('https://chat.example.test');
    expect(apiBase()).toBe('https://chat.example.test/api');
    expect(eventsUrl()).toBe('wss://chat.example.test/events');
    expect(streamUrl()).toBe('https://chat.example.test/events/stream');
    expect(absoluteServerUrl('/files/a.png?x=1')).toBe('https://chat.example.test/files/a.png?x=1');
    expect(absoluteServerUrl('https://elsewhere.test/files/b?y=2')).toBe(
      'https://chat.example.test/files/b?y=2',
    );
    setServerOrigin('http://localhost:8787');
    expect(eventsUrl()).toBe('ws://localhost:8787/events');
  });

  it('honours the build-time overrides', () => {
    buildSettings.apiUrl = 'https://api.example.test/api';
    buildSettings.wsUrl = 'events2';
    expect(apiBase()).toBe('https://api.example.test/api');
    expect(eventsUrl()).toBe(`ws://${window.location.host}/events2`);
    expect(absoluteServerUrl('/files/x')).toBe('https://api.example.test/files/x');
    buildSettings.wsUrl = 'wss://rt.example.test/e';
    expect(eventsUrl()).toBe('wss://rt.example.test/e');
    expect(streamUrl()).toBe('https://rt.example.test/e/stream');
  });

  it('mediaUrl appends the file token only in token mode', async () => {
    expect(mediaUrl('')).toBe('');
    expect(mediaUrl(null)).toBe('');
    vi.useFakeTimers();
    try {
      const manager = fileTokens as unknown as { fetchToken: () => Promise<unknown> };
      vi.spyOn(manager, 'fetchToken').mockResolvedValue({ token: 'a b/c', expiresInSec: 600 });
      fileTokens.start();
      await vi.advanceTimersByTimeAsync(0);
      buildSettings.sessionMode = 'cookie';
      expect(mediaUrl('/files/a?x=1')).toBe('/files/a?x=1');
      buildSettings.sessionMode = 'token';
      expect(mediaUrl('/files/a?x=1')).toBe('/files/a?x=1&ft=a%20b%2Fc');
      expect(mediaUrl('/files/a')).toBe('/files/a?ft=a%20b%2Fc');
    } finally {
      vi.useRealTimers();
    }
  });
});
