// The member directory as the conversation screens read it: the UiStore's entries, keyed by member id.
import { useMemo } from 'react';
import { useUiStore, type DirectoryEntry } from '@/realtime/uiStore';

export type DirectoryMember = DirectoryEntry;

export function useDirectory(): Map<string, DirectoryMember> {
  const directory = useUiStore((s) => s.directory);
  return useMemo(() => new Map(Object.entries(directory)), [directory]);
}

/** Names in the collation of the reader's language, so "Émile" sorts beside "Emma". */
export function byName(locale: string) {
  const collator = new Intl.Collator(locale);
  return (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);
}
