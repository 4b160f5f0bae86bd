// The member directory as the conversation screens read it: the UiStore's entries, keyed by member id,
// with the fields the screens draw always present.
import { useMemo } from 'react';
import { useUiStore, type DirectoryEntry } from '@/realtime/uiStore';

export type DirectoryMember = DirectoryEntry & {
  memberId: string;
  name: string;
  handle: string;
  kind: 'user' | 'agent';
};

export function directoryMember(memberId: string, entry: DirectoryEntry): DirectoryMember {
  return {
    ...entry,
    memberId,
    name: entry.name || entry.handle || 'unknown',
    handle: entry.handle || 'unknown',
    kind: entry.kind === 'agent' ? 'agent' : 'user',
  };
}

export function useDirectory(): Map<string, DirectoryMember> {
  const directory = useUiStore((s) => s.directory);
  return useMemo(
    () => new Map(Object.entries(directory).map(([id, entry]) => [id, directoryMember(id, entry)])),
    [directory],
  );
}

/** Names in the collation of the reader's language, so "Émile" sorts beside "Emma". */
export function byName(locale: string) {
  const collator = new Intl.Collator(locale);
  return (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);
}
