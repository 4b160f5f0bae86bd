import { apiBase } from '@/api/origin';

/**
 * Fire-and-forget delivery of a telemetry body. The beacon survives page unload, so it is tried first;
 * a refused or missing beacon falls back to a keep-alive POST. The endpoint is computed at sending time
 * so reports after boot go to the shell's server. Nothing here ever throws to the caller.
 */
export function postTelemetry(path: string, body: string): void {
  try {
    const url = apiBase() + path;
    let sent = false;
    try {
      if (typeof navigator !== 'undefined' && typeof navigator.sendBeacon === 'function') {
        sent = navigator.sendBeacon(url, new Blob([body], { type: 'text/plain' }));
      }
    } catch {
      sent = false;
    }
    if (!sent) sendByFetch(url, body);
  } catch {
    /* telemetry must never disturb the page */
  }
}

/** A keep-alive POST without credentials; failures are ignored. */
export function sendByFetch(url: string, body: string): void {
  try {
    void fetch(url, {
      method: 'POST',
      headers: { 'content-type': 'text/plain' },
      body,
      keepalive: true,
      credentials: 'omit',
    }).catch(() => undefined);
  } catch {
    /* ignored */
  }
}

/** The browser's platform string, or empty; both report kinds carry it. */
export function platformString(): string {
  try {
    return typeof navigator !== 'undefined' && typeof navigator.platform === 'string'
      ? navigator.platform
      : '';
  } catch {
    return '';
  }
}
