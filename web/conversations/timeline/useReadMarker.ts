// The "new messages" divider's position for one visit to a conversation. It is taken once, as soon as the
// first page and the last-read time from before this visit are both known, so a cold open shows the
// divider too; afterwards it moves only when the timeline says so (own message sent, jump to latest).
import { useCallback, useState } from 'react';
import { readMarkerFor } from './rows';
import { isPlaceholder, type Message } from '@/conversations/messages';

interface MarkerState {
  openKey: string;
  taken: boolean;
  marker: string | null;
}

/**
 * The marker after the placeholder it names was swapped for the stored copy: the member's own newest
 * stored message (the copy), so the marker keeps naming a message that exists and later replies count.
 */
function afterSwap(marker: string | null, messages: readonly Message[], ownMemberId: string | null) {
  if (!marker || !marker.startsWith('tmp_') || messages.some((m) => m.id === marker)) return marker;
  for (let i = messages.length - 1; i >= 0; i -= 1) {
    const m = messages[i]!;
    if (!isPlaceholder(m) && ownMemberId !== null && m.memberId === ownMemberId) return m.id;
  }
  return messages.at(-1)?.id ?? null;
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
  ownMemberId: string | null = null,
): [string | null, (messageId: string) => void] {
  const [state, setState] = useState<MarkerState>({ openKey, taken: false, marker: null });

  let current = state;
  if (current.openKey !== openKey) current = { openKey, taken: false, marker: null };
  if (!current.taken && firstPageLoaded && lastReadAt !== undefined) {
    current = { openKey, taken: true, marker: readMarkerFor(messages, lastReadAt) };
  }
  const swapped = afterSwap(current.marker, messages, ownMemberId);
  if (swapped !== current.marker) current = { ...current, marker: swapped };
  if (current !== state) setState(current);

  const move = useCallback(
    (messageId: string) => setState((s) => ({ ...s, taken: true, marker: messageId })),
    [],
  );
  return [current.marker, move];
}
