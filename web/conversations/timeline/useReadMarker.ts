// The "new messages" divider's position for one visit to a conversation. It is taken once, as soon as the
// first page and the last-read time from before this visit are both known, so a cold open shows the
// divider too; afterwards it moves only when the timeline says so (own message sent, jump to latest).
import { useCallback, useState } from 'react';
import { readMarkerFor } from './rows';
import type { Message } from '@/conversations/messages';

interface MarkerState {
  openKey: string;
  taken: boolean;
  marker: string | null;
}

/**
 * `lastReadAt` is undefined while unknown and null when the user never read the conversation;
 * `firstPageLoaded` says the list has answered at least once.
 */
export function useReadMarker(
  openKey: string,
  messages: readonly Message[],
  lastReadAt: string | null | undefined,
  firstPageLoaded: boolean,
): [string | null, (messageId: string) => void] {
  const [state, setState] = useState<MarkerState>({ openKey, taken: false, marker: null });

  let current = state;
  if (current.openKey !== openKey) current = { openKey, taken: false, marker: null };
  if (!current.taken && firstPageLoaded && lastReadAt !== undefined) {
    current = { openKey, taken: true, marker: readMarkerFor(messages, lastReadAt) };
  }
  if (current !== state) setState(current);

  const move = useCallback(
    (messageId: string) => setState((s) => ({ ...s, taken: true, marker: messageId })),
    [],
  );
  return [current.marker, move];
}
