// The console's reads. They never retry (a failure shows at once with its own retry) and the overview
// refreshes itself every 30 seconds while open.
import { useQuery } from '@tanstack/react-query';
import { adminAccessQuery } from '@/api/adminAccess';
import { type Me } from '@/api/me';
import { api } from '@/api/request';
import { pollIntervals, queryKeys } from '@/api/queryKeys';

export interface Overview {
  days: number;
  generatedAt: string;
  totals: Record<string, number>;
  series: { date: string; signups: number; humanMessages: number }[];
  billingEnabled: boolean;
  subscriptions: { active: number; pastDue: number; ended: number };
  mailConfigured: boolean;
  mail: {
    pending: number;
    sent: number;
    failed: number;
    recent: {
      id: string;
      name?: string | null;
      recipient?: string | null;
      email?: string | null;
      kind: string;
      subject: string;
      createdAt: string;
      sentAt?: string | null;
      attempts: number;
      lastError?: string | null;
    }[];
  };
}

export interface Page<T> {
  items: T[];
  page: number;
  pageSize: number;
  total: number;
}

export interface TeamItem {
  id: string;
  name: string;
  ownerName: string | null;
  ownerEmail: string | null;
  createdAt: string;
  people: number;
  activePeople: number;
  bots: number;
  messages: number;
  inputTokens: number;
  outputTokens: number;
  spendMicro: number;
  balanceMicro: number;
  subscription: string;
}

export interface UserItem {
  id: string;
  name: string;
  email: string;
  verified: boolean;
  createdAt: string;
  teams: number;
  lastActiveAt: string | null;
}

export function useAccess(me: Me | null | undefined) {
  return useQuery(adminAccessQuery(me));
}

export function useOverview(userId: string, days: number, enabled: boolean) {
  return useQuery({
    queryKey: queryKeys.adminOverview(userId, days),
    queryFn: ({ signal }) => api.get<Overview>(`/admin/overview?days=${days}`, signal),
    retry: false,
    refetchInterval: pollIntervals.adminOverview,
    enabled,
  });
}

function pageQuery(days: number, q: string, page: number): string {
  const params = new URLSearchParams({ days: String(days), page: String(page) });
  if (q) params.set('q', q);
  return params.toString();
}

export function useTeams(userId: string, days: number, q: string, page: number, enabled: boolean) {
  return useQuery({
    queryKey: queryKeys.adminTeams(userId, days, q, page),
    queryFn: ({ signal }) => api.get<Page<TeamItem>>(`/admin/customers?${pageQuery(days, q, page)}`, signal),
    retry: false,
    enabled,
  });
}

export function useUsers(userId: string, days: number, q: string, page: number, enabled: boolean) {
  return useQuery({
    queryKey: queryKeys.adminUsers(userId, days, q, page),
    queryFn: ({ signal }) => api.get<Page<UserItem>>(`/admin/users?${pageQuery(days, q, page)}`, signal),
    retry: false,
    enabled,
  });
}
