// The viewer's paging and what the desktop window can show inside the page.
import type { FileKind, ViewerFile } from '../render';

/** The desktop window's page allows no frames, so frame-shown kinds fall back to download-and-open there. */
export function shownKind(kind: FileKind, framesAllowed: boolean): FileKind {
  return !framesAllowed && (kind === 'pdf' || kind === 'html') ? 'binary' : kind;
}

/** The sibling index of a file by key, and where the arrow keys may go from there (no wrap-around). */
export function siblingStep(siblings: readonly ViewerFile[], key: string, step: -1 | 1): ViewerFile | null {
  const at = siblings.findIndex((s) => s.key === key);
  if (at < 0) return null;
  return siblings[at + step] ?? null;
}
