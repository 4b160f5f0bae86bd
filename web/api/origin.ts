// Where the server is: the page's own origin in a browser, the shell's configured origin in the desktop
// program. Every URL the client sends traffic to is built here.
import { buildSettings } from './buildSettings';

let serverOriginOverride: string | null = null;

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

/**
 * Adopts the origin handed over by the shell. Only a bare origin is accepted: a path, credentials, a query
 * or a fragment could redirect the session token somewhere unintended, and plain http is allowed only on
 * this machine. `null` clears the override.
 */
export function setServerOrigin(text: string | null): boolean {
  if (text === null) {
    serverOriginOverride = null;
    return true;
  }
  if (text.includes('?') || text.includes('#')) return false;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  const secure = url.protocol === 'https:';
  const loopback = url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname);
  if (!secure && !loopback) return false;
  if (url.username || url.password || url.search || url.hash || url.pathname !== '/') return false;
  serverOriginOverride = url.origin;
  return true;
}

export function serverOrigin(): string | null {
  return serverOriginOverride;
}

export function apiBase(): string {
  if (serverOriginOverride) return `${serverOriginOverride}/api`;
  return buildSettings.apiUrl || '/api';
}

function isAbsoluteHttp(url: string): boolean {
  return /^https?:\/\//i.test(url);
}

export function eventsUrl(): string {
  if (serverOriginOverride) return `${serverOriginOverride.replace(/^http/, 'ws')}/events`;
  const value = buildSettings.wsUrl || '/events';
  if (/^wss?:\/\//i.test(value)) return value;
  const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
  const path = value.startsWith('/') ? value : `/${value}`;
  return `${scheme}//${window.location.host}${path}`;
}

/** The Server-Sent Events form of the event stream. */
export function streamUrl(): string {
  return `${eventsUrl().replace(/^ws/, 'http')}/stream`;
}

/** Turns a URL from server data into one that reaches the server from this page. */
export function absoluteServerUrl(url: string): string {
  let pathAndQuery: string;
  try {
    const parsed = new URL(url, window.location.href);
    pathAndQuery = parsed.pathname + parsed.search;
  } catch {
    return url;
  }
  if (serverOriginOverride) return serverOriginOverride + pathAndQuery;
  const base = apiBase();
  if (isAbsoluteHttp(base)) return new URL(base).origin + pathAndQuery;
  return pathAndQuery;
}

export function appendQuery(url: string, name: string, value: string): string {
  return `${url}${url.includes('?') ? '&' : '?'}${name}=${encodeURIComponent(value)}`;
}
