// One key builder per server resource. The first element names the resource, so invalidating by that
// prefix reaches every scoped variant; user- and workspace-scoped keys carry both ids so switching
// account or workspace can never show another scope's data.

export const queryKeys = {
  me: () => ['me'] as const,
  authConfig: () => ['auth-config'] as const,
  registrationOpen: () => ['registration-open'] as const,
  invite: (token: string) => ['invite', token] as const,
  adminAccess: (userId: string) => ['admin-access', userId] as const,
  conversations: () => ['conversations'] as const,
  conversation: (id: string) => ['conversation', id] as const,
  messages: (conversationId: string, parentId?: string | null) =>
    ['messages', conversationId, parentId ?? 'root'] as const,
  pins: (conversationId: string) => ['pins', conversationId] as const,
  members: () => ['members'] as const,
  workspaceMembers: (workspaceId: string) => ['workspace-members', workspaceId] as const,
  invites: () => ['invites'] as const,
  inviteLinks: () => ['invite-links'] as const,
  notifications: () => ['notifications'] as const,
  notificationsUnread: () => ['notifications', 'unread'] as const,
  files: () => ['files'] as const,
  agents: () => ['agents'] as const,
  agent: (id: string) => ['agent', id] as const,
  linkedBots: (userId: string, workspaceId: string) => ['linked-bots', userId, workspaceId] as const,
  botSources: (userId: string, workspaceId: string) => ['bot-sources', userId, workspaceId] as const,
  botWorkspaces: (userId: string, workspaceId: string) => ['workspaces', userId, workspaceId] as const,
  workspaceOptions: (userId: string, workspaceId: string) =>
    ['workspace-options', userId, workspaceId] as const,
  balance: (userId: string, workspaceId: string) => ['balance', userId, workspaceId] as const,
  tasks: () => ['tasks'] as const,
  task: (id: string) => ['task', id] as const,
  taskArtifacts: (id: string) => ['task-artifacts', id] as const,
  boardStages: () => ['platform', 'stages'] as const,
  goals: () => ['goals'] as const,
  approvals: () => ['approvals'] as const,
  needsYou: () => ['needs-you'] as const,
  org: () => ['org'] as const,
  analytics: (days: number) => ['analytics', days] as const,
  billing: (teamId: string) => ['billing', teamId] as const,
  billingHistory: (teamId: string, cursor?: string | null) =>
    ['billing-history', teamId, cursor ?? ''] as const,
  blocks: (workspaceId: string) => ['blocks', workspaceId] as const,
  reports: (status: string) => ['reports', status] as const,
  // Operator console reads carry the user id: another account signing in on this page never sees them.
  adminOverview: (userId: string, days: number) => ['admin-overview', userId, days] as const,
  adminTeams: (userId: string, days: number, q: string, page: number) =>
    ['admin-teams', userId, days, q, page] as const,
  adminUsers: (userId: string, days: number, q: string, page: number) =>
    ['admin-users', userId, days, q, page] as const,
};

const SECOND = 1000;

/** How long a mounted screen reuses cached data before refetching, per resource. */
export const staleTimes = {
  me: 60 * SECOND,
  authConfig: 60 * SECOND,
  registrationOpen: 5 * 60 * SECOND,
  adminAccess: 60 * SECOND,
  conversations: 15 * SECOND,
  conversation: 15 * SECOND,
  messages: Infinity,
  members: 15 * SECOND,
  workspaceMembers: 15 * SECOND,
  invites: 15 * SECOND,
  notifications: 15 * SECOND,
  agents: 10 * SECOND,
  agent: 10 * SECOND,
  linkedBots: 5 * SECOND,
  botSources: 0,
  botWorkspaces: 5 * SECOND,
  workspaceOptions: 60 * SECOND,
  balance: 15 * SECOND,
  tasks: 15 * SECOND,
  task: 10 * SECOND,
  taskArtifacts: 10 * SECOND,
  goals: 15 * SECOND,
  approvals: 10 * SECOND,
  analytics: 15 * SECOND,
  billing: 60 * SECOND,
  blocks: 60 * SECOND,
} as const;

/** Polling intervals while a screen using the key is mounted. */
export const pollIntervals = {
  linkedBots: 10 * SECOND,
  botWorkspaces: 10 * SECOND,
  balance: 30 * SECOND,
  needsYou: 5 * SECOND,
  adminOverview: 30 * SECOND,
  billingWhileConfirming: 3 * SECOND,
} as const;

/** Queries whose failures are shown at once rather than retried (sign-in state, bot platform reads). */
export const NO_RETRY = false as const;

/** Blocks retry at most twice and never after 404 (a workspace without moderation has none). */
export function blocksRetry(failureCount: number, error: unknown): boolean {
  const status = (error as { status?: unknown } | null)?.status;
  return status !== 404 && failureCount < 2;
}

/** Message timelines are refreshed in place after a resynchronisation; everything else is refetched. */
export function isMessageTimelineKey(key: readonly unknown[]): boolean {
  return key[0] === 'messages';
}
