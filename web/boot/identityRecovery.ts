// A failed identity read (an offline start, a server that is down) leaves the page in its unreachable state
// rather than signed out; it asks again as soon as the network or the event stream says the server is back.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { queryKeys } from '@/api/queryKeys';
import { eventStream } from '@/realtime/eventStream';

export function useIdentityRecovery(failed: boolean): void {
  const client = useQueryClient();
  useEffect(() => {
    if (!failed) return;
    const retry = () => void client.refetchQueries({ queryKey: queryKeys.me() });
    window.addEventListener('online', retry);
    const stop = eventStream.on((event) => {
      if (event.type === 'bus.resumed' || event.type === 'bus.resynced') retry();
    });
    return () => {
      window.removeEventListener('online', retry);
      stop();
    };
  }, [failed, client]);
}
