// The client's reading of "brindlow://" links: the same grammar the shell enforces, parsed again here so
// the page never trusts a link it did not check itself.

export type DeepLink =
  | { kind: 'invite'; token: string }
  | { kind: 'conversation'; workspaceId: string; conversationId: string; messageId: string | null }
  | { kind: 'login'; userCode: string; proof: string };

const SCHEME = 'brindlow';
const PRINTABLE = /^[\x21-\x7e]{1,512}$/;
const REST = /^[A-Za-z0-9_/-]*$/;

function within(segment: string, min: number, max: number): boolean {
  return segment.length >= min && segment.length <= max;
}

export function parseDeepLink(text: string): DeepLink | null {
  if (typeof text !== 'string' || !PRINTABLE.test(text)) return null;
  const split = text.indexOf('://');
  if (split < 0 || text.slice(0, split).toLowerCase() !== SCHEME) return null;
  let rest = text.slice(split + 3);
  if (!REST.test(rest)) return null;
  if (rest.endsWith('/')) rest = rest.slice(0, -1);
  const segments = rest.split('/');
  if (segments.some((s) => s === '')) return null;
  const [head, a, b, c] = segments;
  switch (head) {
    case 'invite':
      return segments.length === 2 && within(a!, 16, 128) ? { kind: 'invite', token: a! } : null;
    case 'c':
      if (segments.length !== 3 && segments.length !== 4) return null;
      if (!segments.slice(1).every((s) => within(s, 1, 64))) return null;
      return { kind: 'conversation', workspaceId: a!, conversationId: b!, messageId: c ?? null };
    case 'login':
      return segments.length === 3 && within(a!, 4, 32) && within(b!, 32, 128)
        ? { kind: 'login', userCode: a!, proof: b! }
        : null;
    default:
      return null;
  }
}

export function buildDeepLink(link: DeepLink): string {
  switch (link.kind) {
    case 'invite':
      return `brindlow://invite/${link.token}`;
    case 'login':
      return `brindlow://login/${link.userCode}/${link.proof}`;
    case 'conversation':
      return (
        `brindlow://c/${link.workspaceId}/${link.conversationId}` +
        (link.messageId ? `/${link.messageId}` : '')
      );
  }
}

/** The log form: invite tokens and login proofs are credentials and never reach a log. */
export function redactDeepLink(link: DeepLink): string {
  switch (link.kind) {
    case 'invite':
      return 'brindlow://invite/<redacted>';
    case 'login':
      return `brindlow://login/${link.userCode}/<redacted>`;
    case 'conversation':
      return buildDeepLink(link);
  }
}
