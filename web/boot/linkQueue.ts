// Deep links can arrive (from the shell's ready call) before the application root has mounted its router.
// They wait here, a few at most, and are handed over in arrival order once a router is installed.

const CAPACITY = 8;

export const linkQueue: string[] = [];

let handler: ((url: string) => void) | null = null;

/** The boot's `onLink`: straight to the router when one is installed, else queued (or dropped when full). */
export function receiveLink(url: string): void {
  if (handler) {
    handler(url);
    return;
  }
  if (linkQueue.length < CAPACITY) linkQueue.push(url);
}

/** Installs the router that consumes queued and later links; `null` uninstalls it. */
export function installLinkHandler(next: ((url: string) => void) | null): void {
  handler = next;
  if (!next) return;
  const waiting = linkQueue.splice(0, linkQueue.length);
  for (const url of waiting) next(url);
}
