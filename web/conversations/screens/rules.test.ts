import { describe, expect, it } from 'vitest';
import { createdConversationId } from './api';
import {
  deleteConfirmName,
  deleteNameMatches,
  isChannelAdmin,
  normalizeChannelName,
  othersTyping,
  pinExcerpt,
} from './rules';

describe('channel names', () => {
  it.each([
    ['Team Updates!', 'team-updates-'],
    ['ops', 'ops'],
    ['Ünïcode 🚀', '-n-code--'],
    ['a_b-c.d', 'a_b-c-d'],
  ])('%s becomes %s', (typed, sent) => {
    expect(normalizeChannelName(typed)).toBe(sent);
  });

  it('delete needs the exact name, or the fallback phrase for a nameless channel', () => {
    const cases: [string | null, string | null, boolean][] = [
      ['ops', 'ops', true],
      ['ops', '#ops', false],
      ['ops', 'Ops', false],
      ['ops', ' ops', false],
      ['ops', null, false],
      [null, 'this channel', true],
      ['', '', false],
    ];
    for (const [name, answer, ok] of cases) {
      expect(deleteNameMatches(answer, deleteConfirmName(name, 'this channel')), `${name} / ${answer}`).toBe(
        ok,
      );
    }
  });
});

describe('who may do what', () => {
  it('a channel admin is the own entry with role admin, not anyone else’s', () => {
    const detail = {
      conversation: { id: 'c', kind: 'channel' as const },
      members: [
        { memberId: 'me', role: 'member' },
        { memberId: 'other', role: 'admin' },
      ],
    };
    expect(isChannelAdmin(detail, 'me')).toBe(false);
    expect(isChannelAdmin(detail, 'other')).toBe(true);
    expect(isChannelAdmin(undefined, 'me')).toBe(false);
  });
});

describe('creating a direct message', () => {
  it('reads the created id from either answer shape', () => {
    expect(createdConversationId({ id: 'c1' })).toBe('c1');
    expect(createdConversationId({ conversation: { id: 'c2' } })).toBe('c2');
    expect(createdConversationId({})).toBeNull();
  });
});

describe('small texts', () => {
  it('typing lists others only, oldest first', () => {
    expect(othersTyping({ b: 20, me: 5, a: 10 }, 'me')).toEqual(['a', 'b']);
    expect(othersTyping(undefined, 'me')).toEqual([]);
  });

  it('a pin loses its Markdown marks and is cut after 280 characters', () => {
    expect(pinExcerpt('  **Ship** it: `now` > [link](x) #tag_ ')).toBe('Ship it: now  link(x) tag');
    expect(pinExcerpt('y'.repeat(280))).toBe('y'.repeat(280));
    expect(pinExcerpt('y'.repeat(281))).toBe(`${'y'.repeat(280)}…`);
  });
});
