// The team's billing status and payment history, kept live from "billing.updated" events and polled
// while a payment is being confirmed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useInfiniteQuery, useQuery, useQueryClient } from '@tanstack/react-query';
import { queryKeys, staleTimes, pollIntervals, NO_RETRY } from '@/api/queryKeys';
import { api, isApiError } from '@/api/request';
import { authConfigQuery } from '@/auth/queries';
import { billingDictionary, useT, type Params } from '@/i18n';
import { EN_BILLING } from '@/i18n/dict/features';
import { interpolate } from '@/i18n/interpolate';
import { eventStream } from '@/realtime';
import type { BillingStatus, PaymentPage } from './model';

const CONFIRM_WINDOW_MS = 30_000;

/** Billing's own texts (English until a locale's bundle brings its own). */
export function useBillingText() {
  const { locale, t } = useT();
  return useCallback(
    (key: string, params?: Params | null) =>
      interpolate(billingDictionary(locale)[key] ?? EN_BILLING[key] ?? key, params),
    // `t` changes with the locale and with every merged bundle.
    [locale, t], // eslint-disable-line react-hooks/exhaustive-deps
  );
}

/**
 * Polls every few seconds for a while after a checkout: on the return from the provider's page, and after
 * the page was opened in the system browser (the desktop window never sees that return). Coming back to
 * the window starts the while over.
 */
export function useConfirmingWindow(startNow: boolean) {
  const deadline = useRef(0);
  const opened = useRef(startNow);
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    if (startNow) deadline.current = Date.now() + CONFIRM_WINDOW_MS;
  }, [startNow]);
  const start = useCallback(() => {
    opened.current = true;
    deadline.current = Date.now() + CONFIRM_WINDOW_MS;
    setGeneration((g) => g + 1);
  }, []);
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === 'visible' && opened.current) start();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [start]);
  // A new function each time the while starts, so the queries take up polling again.
  const interval = useCallback(
    () => (Date.now() < deadline.current ? pollIntervals.billingWhileConfirming : false),
    [generation], // eslint-disable-line react-hooks/exhaustive-deps
  );
  return { start, interval };
}

export function useBillingStatus(teamId: string | null, refetchInterval?: () => number | false) {
  const billing = useQuery(authConfigQuery).data?.billing === true;
  return useQuery({
    queryKey: queryKeys.billing(teamId ?? ''),
    enabled: Boolean(teamId) && billing,
    retry: NO_RETRY,
    staleTime: staleTimes.billing,
    refetchInterval,
    // A server without billing answers 404: nothing to show.
    queryFn: async ({ signal }) => {
      try {
        return await api.get<BillingStatus>(
          `/billing/status?teamId=${encodeURIComponent(teamId ?? '')}`,
          signal,
        );
      } catch (error) {
        if (isApiError(error) && error.status === 404) return null;
        throw error;
      }
    },
  });
}

export function usePaymentHistory(teamId: string, enabled: boolean, refetchInterval?: () => number | false) {
  return useInfiniteQuery({
    queryKey: queryKeys.billingHistory(teamId),
    enabled,
    retry: NO_RETRY,
    refetchInterval,
    initialPageParam: null as string | null,
    getNextPageParam: (page: PaymentPage) => page.nextCursor ?? null,
    queryFn: ({ pageParam, signal }) =>
      api.get<PaymentPage>(
        `/billing/history?teamId=${encodeURIComponent(teamId)}${pageParam ? `&cursor=${encodeURIComponent(pageParam)}` : ''}`,
        signal,
      ),
  });
}

/** A second admin's screen follows changes made elsewhere without a reload. */
export function useBillingEvents() {
  const client = useQueryClient();
  useEffect(
    () =>
      eventStream.on((event) => {
        if (event.type !== 'billing.updated' || typeof event.teamId !== 'string') return;
        void client.invalidateQueries({ queryKey: queryKeys.billing(event.teamId) });
        void client.invalidateQueries({ queryKey: ['billing-history', event.teamId] });
      }),
    [client],
  );
}
