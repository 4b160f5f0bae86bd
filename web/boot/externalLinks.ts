// Inside the shell, links to other sites open in the user's browser instead of replacing the app.
import { reportError } from '@/telemetry/crashReporter';
import type { Bridge } from '@/api/bridge';

/** Where a link pointed, without path or query: enough to diagnose, never the full URL. */
function describeTarget(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return '(not a url)';
  }
  if (parsed.protocol === 'mailto:') return 'mailto:';
  return `${parsed.protocol}//${parsed.host}`;
}

export function openExternalFailureMessage(url: string, error: string): string {
  const detail = [...error.replace(/\s+/g, ' ').trim()].slice(0, 80).join('');
  return `open_external failed: ${describeTarget(url)}${detail ? ` (${detail})` : ''}`;
}

/** File tokens read every upload the member may see; an address handed to another program never has one. */
const TOKEN_PARAMS = ['ft'];

/**
 * The address the system browser gets: an http: link is asked for over https (the shell refuses to hand
 * plain http to another program), and a file token is taken out.
 */
export function handedOverUrl(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return url;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return url;
  parsed.protocol = 'https:';
  for (const name of TOKEN_PARAMS) parsed.searchParams.delete(name);
  return parsed.href;
}

export async function openExternal(bridge: Bridge, link: string): Promise<boolean> {
  const url = handedOverUrl(link);
  try {
    await bridge.invoke('open_external', { url });
    return true;
  } catch (err) {
    const text = err instanceof Error ? err.message : String(err);
    reportError('error', 'OpenExternalError', openExternalFailureMessage(url, text), '');
    return false;
  }
}

/** The URL to hand to the system browser, or null when the webview should follow the link itself. */
export function externalTarget(anchor: HTMLAnchorElement, pageOrigin: string): string | null {
  if (anchor.hasAttribute('download')) return null;
  let url: URL;
  try {
    url = new URL(anchor.href);
  } catch {
    return null;
  }
  if (url.protocol === 'mailto:') return anchor.href;
  if ((url.protocol === 'https:' || url.protocol === 'http:') && url.origin !== pageOrigin) {
    return handedOverUrl(url.href);
  }
  return null;
}

export function installExternalLinkInterception(bridge: Bridge, doc: Document = document): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const target = event.target;
    const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
    const anchor = element?.closest('a[href]');
    if (!(anchor instanceof HTMLAnchorElement)) return;
    const url = externalTarget(anchor, doc.defaultView?.location.origin ?? '');
    if (url === null) return;
    event.preventDefault();
    void openExternal(bridge, url);
  };
  doc.addEventListener('click', onClick, true);
  return () => doc.removeEventListener('click', onClick, true);
}
