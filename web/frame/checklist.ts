// The first-run checklist shared by the welcome page, the sidebar item and the getting-started card.
import { useSyncExternalStore } from 'react';
import { useQuery } from '@tanstack/react-query';
import { api } from '@/api/request';
import { readStorage, removeStorage, writeStorage } from '@/ui/storage';
import { useConversationList } from '@/conversations/list';
import { firstChannel, useAgents, useMe, useMembers } from './data';

export interface ChecklistStep {
  id: 'invite' | 'message';
  done: boolean;
}

export interface ChecklistInput {
  humans: number;
  firstChannelHasHumanMessage: boolean;
}

export function checklistSteps(input: ChecklistInput): ChecklistStep[] {
  return [
    { id: 'invite', done: input.humans > 1 },
    { id: 'message', done: input.firstChannelHasHumanMessage },
  ];
}

const dismissKey = (workspaceId: string | null | undefined) =>
  `bw.onboarding.dismissed.${workspaceId || 'ws'}`;
const listeners = new Set<() => void>();
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};

export function setChecklistDismissed(workspaceId: string | null | undefined, dismissed: boolean): void {
  if (dismissed) writeStorage(dismissKey(workspaceId), '1');
  else removeStorage(dismissKey(workspaceId));
  for (const l of [...listeners]) l();
}

interface MessagePage {
  messages?: Array<{ memberId?: string }>;
}

export interface Checklist {
  ready: boolean;
  dismissed: boolean;
  complete: boolean;
  steps: ChecklistStep[];
  done: number;
  total: number;
  firstChannelId: string | null;
  isAdmin: boolean;
  workspaceId: string | null;
}

export function useChecklist(): Checklist {
  const me = useMe();
  const signedIn = Boolean(me);
  const conversations = useConversationList(signedIn);
  const members = useMembers(signedIn);
  const agents = useAgents(signedIn);
  const channel = firstChannel(conversations.data?.conversations);
  const messages = useQuery({
    // Its own key: the timeline cache belongs to the message list, which pages and merges it.
    queryKey: ['first-channel-messages', channel?.id ?? ''],
    queryFn: ({ signal }) => api.get<MessagePage>(`/conversations/${channel?.id}/messages?limit=50`, signal),
    enabled: Boolean(channel),
    staleTime: 15_000,
  });
  const workspaceId = me?.workspaceId ?? null;
  const storedDismissed = useSyncExternalStore(subscribe, () => readStorage(dismissKey(workspaceId)) === '1');

  const agentMembers = new Set((members.data?.agents ?? []).map((a) => a.memberId));
  const humanMessage = (messages.data?.messages ?? []).some(
    (m) => m.memberId !== undefined && m.memberId !== 'me' && !agentMembers.has(m.memberId),
  );
  const steps = checklistSteps({
    humans: members.data?.humans.length ?? 0,
    firstChannelHasHumanMessage: humanMessage,
  });
  const done = steps.filter((s) => s.done).length;
  const ready =
    Boolean(me) &&
    agents.isSuccess &&
    members.isSuccess &&
    conversations.isSuccess &&
    (!channel || messages.isSuccess);
  const role = me?.workspaces.find((w) => w.id === workspaceId)?.role;
  return {
    ready,
    dismissed: me?.spectator === true || storedDismissed,
    complete: done === steps.length,
    steps,
    done,
    total: steps.length,
    firstChannelId: channel?.id ?? null,
    isAdmin: role === 'admin',
    workspaceId,
  };
}
