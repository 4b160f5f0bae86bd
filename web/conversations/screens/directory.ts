// The member directory as the conversation screens read it: one record per member id, people and agents.
import { useMemo } from 'react';
import { useMembers } from '@/frame/data';

export interface DirectoryMember {
  memberId: string;
  /** User id for people, agent id for agents. */
  id: string;
  name: string;
  handle: string;
  kind: 'human' | 'agent';
  avatarColor?: string;
  avatarUrl?: string | null;
  title?: string | null;
  statusEmoji?: string | null;
  statusText?: string | null;
}

type Raw = Partial<DirectoryMember> & { memberId: string; id: string; name: string; handle: string };

export function directoryOf(
  data: { humans?: Raw[]; agents?: Raw[] } | undefined,
): Map<string, DirectoryMember> {
  const map = new Map<string, DirectoryMember>();
  for (const h of data?.humans ?? []) map.set(h.memberId, { ...h, kind: 'human' });
  for (const a of data?.agents ?? []) map.set(a.memberId, { ...a, kind: 'agent' });
  return map;
}

export function useDirectory() {
  const members = useMembers();
  const directory = useMemo(() => directoryOf(members.data as never), [members.data]);
  return { directory, members };
}

/** Names in the collation of the reader's language, so "Émile" sorts beside "Emma". */
export function byName(locale: string) {
  const collator = new Intl.Collator(locale);
  return (a: { name: string }, b: { name: string }) => collator.compare(a.name, b.name);
}
