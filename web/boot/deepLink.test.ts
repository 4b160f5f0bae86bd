import { describe, expect, it } from 'vitest';
import { buildDeepLink, parseDeepLink, redactDeepLink } from './deepLink';

const token16 = 'AbCdEfGh_-123456';
const proof32 = 'p'.repeat(32);

describe('deep-link grammar', () => {
  it.each([
    ['BRINDLOW://invite/' + token16, { kind: 'invite', token: token16 }],
    ['brindlow://invite/' + token16 + '/', { kind: 'invite', token: token16 }],
    ['brindlow://invite/' + 'x'.repeat(128), { kind: 'invite', token: 'x'.repeat(128) }],
    [
      'brindlow://c/ws1/conv_2',
      { kind: 'conversation', workspaceId: 'ws1', conversationId: 'conv_2', messageId: null },
    ],
    [
      'brindlow://c/ws1/conv_2/m-3',
      { kind: 'conversation', workspaceId: 'ws1', conversationId: 'conv_2', messageId: 'm-3' },
    ],
    [
      'brindlow://c/' + 'w'.repeat(64) + '/c',
      { kind: 'conversation', workspaceId: 'w'.repeat(64), conversationId: 'c', messageId: null },
    ],
    ['brindlow://login/ABCD/' + proof32, { kind: 'login', userCode: 'ABCD', proof: proof32 }],
  ])('accepts %s', (text, expected) => {
    expect(parseDeepLink(text)).toEqual(expected);
  });

  it.each([
    ['empty', ''],
    ['too long', 'brindlow://invite/' + 'x'.repeat(512 - 17)],
    ['space', 'brindlow://invite/' + token16 + ' '],
    ['non-ASCII', 'brindlow://invite/' + token16 + 'é'],
    ['other scheme', 'https://invite/' + token16],
    ['longer scheme', 'brindlowx://invite/' + token16],
    ['no scheme separator', 'brindlow:invite/' + token16],
    ['percent escape', 'brindlow://invite/' + token16 + '%20'],
    ['empty segment', 'brindlow://invite//' + token16],
    ['empty rest', 'brindlow://'],
    ['two trailing slashes', 'brindlow://invite/' + token16 + '//'],
    ['short token', 'brindlow://invite/' + 'x'.repeat(15)],
    ['long token', 'brindlow://invite/' + 'x'.repeat(129)],
    ['invite extra segment', 'brindlow://invite/' + token16 + '/x'],
    ['conversation workspace only', 'brindlow://c/ws1'],
    ['conversation 65-char id', 'brindlow://c/ws1/' + 'c'.repeat(65)],
    ['conversation five segments', 'brindlow://c/a/b/c/d'],
    ['login 3-char code', 'brindlow://login/ABC/' + proof32],
    ['login 31-char proof', 'brindlow://login/ABCD/' + 'p'.repeat(31)],
    ['unknown host', 'brindlow://open/' + token16],
    ['host in upper case', 'brindlow://INVITE/' + token16],
  ])('rejects %s', (_name, text) => {
    expect(parseDeepLink(text)).toBeNull();
  });

  it('builds the canonical text with a lower-case scheme and round-trips it', () => {
    for (const text of [
      'BrinDlow://invite/' + token16,
      'brindlow://c/ws/cv',
      'brindlow://c/ws/cv/msg',
      'brindlow://login/CODE/' + proof32,
    ]) {
      const link = parseDeepLink(text)!;
      const canonical = buildDeepLink(link);
      expect(canonical.startsWith('brindlow://')).toBe(true);
      expect(parseDeepLink(canonical)).toEqual(link);
    }
  });

  it('redacts invite tokens and login proofs but logs conversations in full', () => {
    expect(redactDeepLink({ kind: 'invite', token: token16 })).toBe('brindlow://invite/<redacted>');
    expect(redactDeepLink({ kind: 'login', userCode: 'CODE', proof: proof32 })).toBe(
      'brindlow://login/CODE/<redacted>',
    );
    expect(
      redactDeepLink({ kind: 'conversation', workspaceId: 'w', conversationId: 'c', messageId: 'm' }),
    ).toBe('brindlow://c/w/c/m');
  });
});
