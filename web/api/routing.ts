// Where a navigation ends up for a signed-out user, a user without a workspace, and the targets a sign-in
// may return to. Kept as pure functions so the frame only wires them to the router.

const INVITE_PATH = /^\/invite\/[A-Za-z0-9_-]+$/;

function isAllowedReturn(path: string): boolean {
  return path === '/admin' || path === '/settings/billing' || INVITE_PATH.test(path);
}

/** The `next` target of a query string when it is one of the few places a sign-in may return to. */
export function safeNext(search: string): string | null {
  const next = new URLSearchParams(search).get('next');
  return next !== null && isAllowedReturn(next) ? next : null;
}

export function loginUrlForInvite(token: string): string {
  const path = `/invite/${token}`;
  return INVITE_PATH.test(path) ? `/login?next=${encodeURIComponent(path)}` : '/login';
}

export interface RouteGateInput {
  path: string;
  search: string;
  /** The identity query has not answered yet. */
  meLoading: boolean;
  /** The identity read failed (network, server error) and no identity is known: not the same as signed out. */
  meFailed: boolean;
  signedIn: boolean;
  /** The signed-in identity's current workspace; meaningful only when signed in. */
  hasWorkspace: boolean;
  tokenMode: boolean;
  fileTokensSettled: boolean;
  /** Whether new sign-ups are accepted; `null` while unknown. */
  registrationOpen: boolean | null;
}

export type RouteGateDecision =
  { kind: 'loading' } | { kind: 'unreachable' } | { kind: 'redirect'; to: string } | { kind: 'render' };

const SIGNED_OUT_PAGES = new Set(['/signup', '/login', '/forgot-password', '/reset-password']);

/** Decides, before the route table, what a navigation shows. Every redirect replaces the history entry. */
export function decideRoute(input: RouteGateInput): RouteGateDecision {
  const { path } = input;
  if (input.meFailed && !input.signedIn) return { kind: 'unreachable' };
  if (input.meLoading || (input.signedIn && input.tokenMode && !input.fileTokensSettled)) {
    return { kind: 'loading' };
  }
  const invitePage = path.startsWith('/invite/');
  if (!input.signedIn) {
    if (path === '/signup' && input.registrationOpen === false) return { kind: 'redirect', to: '/login' };
    if (!SIGNED_OUT_PAGES.has(path) && !invitePage) {
      if (path === '/admin') return { kind: 'redirect', to: '/login?next=%2Fadmin' };
      return { kind: 'redirect', to: input.registrationOpen === true ? '/signup' : '/login' };
    }
    return { kind: 'render' };
  }
  if (path === '/login' || path === '/signup') {
    return { kind: 'redirect', to: safeNext(input.search) ?? '/' };
  }
  if (!input.hasWorkspace && path !== '/new-team' && path !== '/admin' && !invitePage) {
    return { kind: 'redirect', to: '/new-team' };
  }
  return { kind: 'render' };
}
