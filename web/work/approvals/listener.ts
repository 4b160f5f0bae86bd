// Approval events refetch the two lists that show requests (events carry no payload: spectators hear
// them too). A finished run changes the analytics.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '@/api/queryKeys';
import type { StreamEvent } from '@/realtime/events';

export function applyApprovalEvent(client: QueryClient, event: StreamEvent): void {
  if (event.type === 'approval.new' || event.type === 'approval.decided') {
    void client.invalidateQueries({ queryKey: queryKeys.approvals() });
    void client.invalidateQueries({ queryKey: queryKeys.needsYou() });
  } else if (event.type === 'agent.run.finished') {
    void client.invalidateQueries({ queryKey: ['analytics'] });
  }
}
