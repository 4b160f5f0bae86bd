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

export async function openExternal(bridge: Bridge, url: string): Promise<boolean> {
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
  if (url.protocol === 'https:' && url.origin !== pageOrigin) return url.href;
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
