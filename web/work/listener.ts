// The work screens' realtime handling, installed once at the application root.
import type { QueryClient } from '@tanstack/react-query';
import { eventStream } from '@/realtime/eventStream';
import { applyApprovalEvent } from './approvals/listener';
import { applyTaskEvent } from './board/listener';
import { applyGoalEvent } from './goals/listener';

export function installWorkListener(client: QueryClient): () => void {
  return eventStream.on((event) => {
    applyTaskEvent(client, event);
    applyGoalEvent(client, event);
    applyApprovalEvent(client, event);
  });
}
