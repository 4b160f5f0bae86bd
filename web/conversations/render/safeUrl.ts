// Which outside addresses a body may make the client (or the server, through its proxies) fetch:
// public web hosts by name only, never a numeric address, a local name or a credential in the host.

const BLANKS = /^[ \t\r\n\f]+|[ \t\r\n\f]+$/g;
const LOCAL_TLDS = new Set(['local', 'localhost', 'internal', 'lan', 'home', 'corp', 'intranet']);
const LABEL = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/;
const TOP_LABEL = /^(?:[a-z]{2,}|xn--[a-z0-9-]+)$/;
const URL_SHAPE = /^(https?):\/\/([^/?#]*)([^?#]*)(?:\?([^#]*))?(?:#(.*))?$/i;

export const trimBlanks = (s: string) => s.replace(BLANKS, '');

export function isSafeHostName(host: string): boolean {
  const labels = host.toLowerCase().split('.');
  if (labels.length < 2 || !labels.every((l) => LABEL.test(l))) return false;
  const top = labels[labels.length - 1]!;
  return TOP_LABEL.test(top) && !LOCAL_TLDS.has(top);
}

export interface SafeUrl {
  scheme: 'http' | 'https';
  host: string;
  /** The URL without its fragment. */
  withoutFragment: string;
}

/** Parses an already trimmed URL when it passes the safe-address rules for the given schemes. */
export function parseSafeUrl(url: string, schemes: readonly ('http' | 'https')[]): SafeUrl | null {
  const chars = [...url];
  if (chars.length === 0 || chars.length > 2048) return null;
  // eslint-disable-next-line no-control-regex -- a URL with controls or spaces is refused outright
  if (/[\u0000-\u0020\u007f]/.test(url)) return null;
  const m = URL_SHAPE.exec(url);
  if (!m) return null;
  const scheme = m[1]!.toLowerCase() as 'http' | 'https';
  if (!schemes.includes(scheme)) return null;
  const authority = m[2]!;
  if (authority.includes('@')) return null;
  const colon = authority.indexOf(':');
  const host = colon < 0 ? authority : authority.slice(0, colon);
  if (colon >= 0 && authority.slice(colon + 1) !== (scheme === 'https' ? '443' : '80')) return null;
  if (!isSafeHostName(host)) return null;
  if (m[4] !== undefined && [...m[4]].length > 512) return null;
  const hash = url.indexOf('#');
  return { scheme, host: host.toLowerCase(), withoutFragment: hash < 0 ? url : url.slice(0, hash) };
}

export function isSafeHttpsUrl(url: string): boolean {
  return parseSafeUrl(url, ['https']) !== null;
}
