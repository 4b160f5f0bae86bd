// One action on the payment provider's pages at a time (checkout, portal, top-up); its failure is kept
// for the section's alert line.
import { useState } from 'react';
import { api, isApiError } from '@/api/request';
import { actionErrorKey } from './model';
import { openPaymentPage } from './openPaymentPage';
import { useBillingText } from './queries';

/** One provider action at a time; its failure shows in the section's alert line. */
export function useProviderAction(onOpened: () => void) {
  const b = useBillingText();
  const [running, setRunning] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run = async (name: string, path: string, body: unknown) => {
    if (running) return;
    setRunning(name);
    setError(null);
    try {
      const { url } = await api.post<{ url: string }>(path, body);
      if (await openPaymentPage(url)) onOpened();
    } catch (err) {
      setError(b(actionErrorKey(isApiError(err) ? err.message : 'http_0')));
    } finally {
      setRunning(null);
    }
  };
  return { running, error, run };
}
