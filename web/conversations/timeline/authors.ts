// How an author is named and drawn, from the member directory.
import type { DirectoryEntry } from '@/realtime/uiStore';
import { nonEmptyText } from '@/api/guards';

export interface AuthorInfo {
  name: string;
  handle: string | null;
  isAgent: boolean;
  entry: DirectoryEntry | null;
}

export function isAgentEntry(entry: DirectoryEntry | null | undefined): boolean {
  return entry?.kind === 'agent';
}

/** The directory's name, else "me" for the user's own message, else the first 6 characters of the id. */
export function authorOf(
  memberId: string,
  directory: Record<string, DirectoryEntry>,
  meMemberId: string | null,
): AuthorInfo {
  const entry = directory[memberId] ?? null;
  const name =
    nonEmptyText(entry?.name) ?? (memberId === 'me' || memberId === meMemberId ? 'me' : memberId.slice(0, 6));
  return { name, handle: nonEmptyText(entry?.handle), isAgent: isAgentEntry(entry), entry };
}

/** A reactor's name: directory name, then handle, then the first 6 characters of the id. */
export function reactorName(memberId: string, directory: Record<string, DirectoryEntry>): string {
  const entry = directory[memberId];
  return nonEmptyText(entry?.name) ?? nonEmptyText(entry?.handle) ?? memberId.slice(0, 6);
}
