// The server reads and writes of the channel and direct-message screens. Every write is checked by the
// server; the screens only hide controls a member could not use.
import { queryOptions, type QueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { queryKeys, staleTimes } from '@/api/queryKeys';

export interface DetailMember {
  memberId: string;
  /** "admin" marks a channel admin. */
  role: string;
}

export interface ConversationDetail {
  conversation: {
    id: string;
    kind: 'channel' | 'dm';
    name?: string | null;
    topic?: string | null;
    archived?: boolean;
    lastReadAt?: string | null;
  };
  members: DetailMember[];
}

export interface PinnedMessage {
  id: string;
  memberId: string;
  bodyMd: string;
  pinnedAt?: string | null;
  pinnedBy?: string | null;
}

export const conversationDetailQuery = (id: string) =>
  queryOptions({
    queryKey: queryKeys.conversation(id),
    queryFn: ({ signal }) => api.get<ConversationDetail>(`/conversations/${encodeURIComponent(id)}`, signal),
    staleTime: staleTimes.conversation,
  });

export const pinsQuery = (id: string) =>
  queryOptions({
    queryKey: queryKeys.pins(id),
    queryFn: ({ signal }) =>
      api.get<{ pins: PinnedMessage[] }>(`/conversations/${encodeURIComponent(id)}/pins`, signal),
  });

const path = (id: string) => `/conversations/${encodeURIComponent(id)}`;

export const conversationWrites = {
  createChannel: (name: string) => api.post<{ id: string }>('/conversations', { kind: 'channel', name }),
  createDm: (memberId: string) =>
    api.post<{ id: string }>('/conversations', { kind: 'dm', memberIds: [memberId] }),
  rename: (id: string, name: string, topic: string) => api.patch(path(id), { name, topic }),
  remove: (id: string) => api.del(path(id)),
  archive: (id: string) => api.post(`${path(id)}/archive`),
  unarchive: (id: string) => api.post(`${path(id)}/unarchive`),
  mute: (id: string, muted: boolean) => api.post(`${path(id)}/mute`, { muted }),
  addMember: (id: string, memberId: string) => api.post(`${path(id)}/members`, { memberIds: [memberId] }),
  removeMember: (id: string, memberId: string) =>
    api.del(`${path(id)}/members/${encodeURIComponent(memberId)}`),
  createInviteLink: () => api.post<{ inviteUrl: string }>('/auth/invite-links', {}),
};

/** What each change touches, so every screen showing it refetches. */
export function invalidateAfter(
  client: QueryClient,
  change: 'list' | 'detail' | 'members',
  conversationId?: string,
): Promise<unknown> {
  const jobs: Promise<unknown>[] = [client.invalidateQueries({ queryKey: queryKeys.conversations() })];
  if (conversationId && change !== 'list') {
    jobs.push(client.invalidateQueries({ queryKey: queryKeys.conversation(conversationId) }));
  }
  if (change === 'members') jobs.push(client.invalidateQueries({ queryKey: queryKeys.members() }));
  return Promise.all(jobs);
}

/** The id of a conversation the server just created or found; older answers wrap it in `conversation`. */
export function createdConversationId(answer: unknown): string | null {
  const a = answer as { id?: unknown; conversation?: { id?: unknown } } | null;
  const id = a?.id ?? a?.conversation?.id;
  return typeof id === 'string' && id !== '' ? id : null;
}
