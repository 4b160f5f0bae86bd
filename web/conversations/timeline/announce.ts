// What a screen reader hears when messages arrive in the open conversation: other members' new messages,
// spoken once each through a polite live region, and counted instead of read out when many come at once.
import { useEffect, useRef, useState } from 'react';
import { isPlaceholder, type Message } from '@/conversations/messages';

/** More messages than this within one pause are summarised as a count. */
export const READ_OUT_AT_MOST = 3;
const PAUSE_MS = 1000;

/**
 * The messages that arrived at the end of the list since `previousNewestId` was the newest: none when that
 * message is gone (the list was replaced by a jump or a refresh) or unknown (the first load). The member's
 * own messages, placeholders and deleted ones are never announced.
 */
export function arrivedAfter(
  messages: readonly Message[],
  previousNewestId: string | null,
  ownMemberId: string | null,
): Message[] {
  if (previousNewestId === null) return [];
  const at = messages.findIndex((m) => m.id === previousNewestId);
  if (at < 0) return [];
  return messages
    .slice(at + 1)
    .filter((m) => !isPlaceholder(m) && !m.deletedAt && m.memberId !== 'me' && m.memberId !== ownMemberId);
}

/** The newest message that is not the member's own placeholder (which is swapped for its stored copy). */
function newestId(messages: readonly Message[]): string | null {
  for (let i = messages.length - 1; i >= 0; i -= 1) if (!isPlaceholder(messages[i]!)) return messages[i]!.id;
  return null;
}

/**
 * The text of the live region: new messages are gathered for a short pause and then spoken together, each
 * as "author: text", or as `summary(count)` when there are more than READ_OUT_AT_MOST. `windowed` says the
 * list is a jump window: the newest page that later closes its gap brings history, not arrivals.
 */
export function useArrivalAnnouncement(
  messages: readonly Message[],
  ownMemberId: string | null,
  windowed: boolean,
  line: (message: Message) => string,
  summary: (count: number) => string,
): string {
  const [text, setText] = useState('');
  const previous = useRef<string | null>(null);
  const wasWindowed = useRef(windowed);
  const waiting = useRef<Message[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const speak = useRef({ line, summary });
  useEffect(() => {
    speak.current = { line, summary };
  });

  useEffect(() => {
    const arrived = wasWindowed.current ? [] : arrivedAfter(messages, previous.current, ownMemberId);
    previous.current = newestId(messages);
    wasWindowed.current = windowed;
    if (arrived.length === 0) return;
    waiting.current.push(...arrived);
    if (timer.current !== null) return;
    timer.current = setTimeout(() => {
      timer.current = null;
      const batch = waiting.current;
      waiting.current = [];
      const { line: say, summary: count } = speak.current;
      setText(batch.length > READ_OUT_AT_MOST ? count(batch.length) : batch.map(say).join('\n'));
    }, PAUSE_MS);
  }, [messages, ownMemberId, windowed]);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return text;
}
