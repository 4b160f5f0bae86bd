// The member directory by member id, people before agents as the members list gives them: authors,
// reactors, hover cards and mention suggestions all read it.
import { useMemo } from 'react';
import { useMembers } from '@/frame/data';
import type { DirectoryEntry } from '@/realtime/uiStore';

type RawMember = { memberId?: unknown; [field: string]: unknown };

export function directoryByMemberId(data: unknown): Record<string, DirectoryEntry> {
  const lists = (data ?? {}) as { humans?: RawMember[]; agents?: RawMember[] };
  const directory: Record<string, DirectoryEntry> = {};
  const add = (items: RawMember[] | undefined, kind: 'human' | 'agent') => {
    for (const item of items ?? []) {
      if (typeof item.memberId !== 'string') continue;
      directory[item.memberId] = {
        ...item,
        memberId: item.memberId,
        id: String(item.id ?? item.memberId),
        kind,
      };
    }
  };
  add(lists.humans, 'human');
  add(lists.agents, 'agent');
  return directory;
}

export function useMemberDirectory(): Record<string, DirectoryEntry> {
  const members = useMembers();
  return useMemo(() => directoryByMemberId(members.data), [members.data]);
}
