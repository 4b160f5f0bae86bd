import { describe, expect, it } from 'vitest';
import { handoffFor, HANDOFF_MAX_CHARS, newHandoff, takeHandoff } from './handoff';

const here = { userId: 'u1', workspaceId: 'w1', memberId: 'm1' };
const good = { id: 'h1', userId: 'u1', workspaceId: 'w1', memberId: 'm1', text: 'Make a list.' };

describe('accepting a practice hand-off', () => {
  it('takes a well-formed hand-off meant for this user, team and DM', () => {
    expect(handoffFor({ learn: good }, here)).toEqual(good);
  });

  it.each<[string, unknown]>([
    ['no state', null],
    ['a state without learn', { from: '/bots' }],
    ['learn not an object', { learn: 'text' }],
    ['an empty id', { learn: { ...good, id: '' } }],
    ['a blank text', { learn: { ...good, text: '  \n ' } }],
    ['a text over the limit', { learn: { ...good, text: 'x'.repeat(HANDOFF_MAX_CHARS + 1) } }],
    ['another user', { learn: { ...good, userId: 'u2' } }],
    ['another team', { learn: { ...good, workspaceId: 'w2' } }],
    ['another member', { learn: { ...good, memberId: 'm2' } }],
  ])('ignores %s', (_name, state) => {
    expect(handoffFor(state, here)).toBeNull();
  });

  it('accepts a text of exactly the limit', () => {
    const text = 'x'.repeat(HANDOFF_MAX_CHARS);
    expect(handoffFor({ learn: { ...good, text } }, here)?.text).toBe(text);
  });

  it('refuses everything while the session facts are unknown', () => {
    const empty = { id: 'h1', userId: '', workspaceId: '', memberId: '', text: 'x' };
    expect(handoffFor({ learn: empty }, { userId: '', workspaceId: '', memberId: '' })).toBeNull();
  });

  it('gives each hand-off a fresh id, and each id is taken once', () => {
    const a = newHandoff({ userId: 'u1', workspaceId: 'w1', memberId: 'm1', text: 't' });
    const b = newHandoff({ userId: 'u1', workspaceId: 'w1', memberId: 'm1', text: 't' });
    expect(a.id).not.toBe(b.id);
    expect(takeHandoff(a.id)).toBe(true);
    expect(takeHandoff(a.id)).toBe(false);
    expect(takeHandoff(b.id)).toBe(true);
  });
});
