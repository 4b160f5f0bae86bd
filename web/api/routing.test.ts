import { describe, expect, it } from 'vitest';
import { decideRoute, loginUrlForInvite, safeNext, type RouteGateInput } from './routing';

describe('safeNext', () => {
  it.each([
    ['?next=%2Fadmin', '/admin'],
    ['?next=/settings/billing', '/settings/billing'],
    ['?next=%2Finvite%2FAbC_09-z', '/invite/AbC_09-z'],
    ['?next=/invite/abc/def', null],
    ['?next=/invite/', null],
    ['?next=/settings', null],
    ['?next=https://evil.example/admin', null],
    ['?next=//evil.example', null],
    ['?next=/admin/', null],
    ['', null],
  ])('%s → %s', (search, expected) => {
    expect(safeNext(search)).toBe(expected);
  });

  it('loginUrlForInvite keeps only tokens that pass the invite pattern', () => {
    expect(loginUrlForInvite('Tok_en-1')).toBe('/login?next=%2Finvite%2FTok_en-1');
    expect(loginUrlForInvite('a/b')).toBe('/login');
    expect(loginUrlForInvite('')).toBe('/login');
  });
});

describe('decideRoute', () => {
  const base: RouteGateInput = {
    path: '/',
    search: '',
    meLoading: false,
    meFailed: false,
    signedIn: true,
    hasWorkspace: true,
    tokenMode: false,
    fileTokensSettled: false,
    registrationOpen: null,
  };
  const out = { signedIn: false };

  it.each<[string, Partial<RouteGateInput>, ReturnType<typeof decideRoute>]>([
    ['identity loading', { meLoading: true }, { kind: 'loading' }],
    ['identity unreadable, on a screen', { ...out, meFailed: true, path: '/c/1' }, { kind: 'unreachable' }],
    ['identity unreadable, on sign-in', { ...out, meFailed: true, path: '/login' }, { kind: 'unreachable' }],
    ['a failed refresh keeps the known identity', { meFailed: true, path: '/c/1' }, { kind: 'render' }],
    ['token mode waits for file tokens', { tokenMode: true }, { kind: 'loading' }],
    ['token mode with settled file tokens', { tokenMode: true, fileTokensSettled: true }, { kind: 'render' }],
    ['cookie mode never waits', { tokenMode: false }, { kind: 'render' }],
    [
      'signed out on closed signup',
      { ...out, path: '/signup', registrationOpen: false },
      { kind: 'redirect', to: '/login' },
    ],
    ['signed out on open signup', { ...out, path: '/signup', registrationOpen: true }, { kind: 'render' }],
    ['signed out on /admin', { ...out, path: '/admin' }, { kind: 'redirect', to: '/login?next=%2Fadmin' }],
    [
      'signed out, registration open',
      { ...out, path: '/c/1', registrationOpen: true },
      { kind: 'redirect', to: '/signup' },
    ],
    ['signed out, registration unknown', { ...out, path: '/c/1' }, { kind: 'redirect', to: '/login' }],
    ['signed out on an invite', { ...out, path: '/invite/abc' }, { kind: 'render' }],
    ['signed out on reset', { ...out, path: '/reset-password' }, { kind: 'render' }],
    [
      'signed in on /login with next',
      { path: '/login', search: '?next=%2Fadmin' },
      { kind: 'redirect', to: '/admin' },
    ],
    [
      'signed in on /signup, bad next',
      { path: '/signup', search: '?next=//x' },
      { kind: 'redirect', to: '/' },
    ],
    ['no workspace', { hasWorkspace: false, path: '/c/1' }, { kind: 'redirect', to: '/new-team' }],
    ['no workspace on /new-team', { hasWorkspace: false, path: '/new-team' }, { kind: 'render' }],
    ['no workspace on an invite', { hasWorkspace: false, path: '/invite/x' }, { kind: 'render' }],
  ])('%s', (_name, input, expected) => {
    expect(decideRoute({ ...base, ...input })).toEqual(expected);
  });
});
