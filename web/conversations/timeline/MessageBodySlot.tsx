// The message body as rendered Markdown. Kept behind one component so the timeline and the thread panel
// draw bodies (and shown translations) the same way.
import type { TimelineMessage } from './types';

export function MessageBodySlot({ message, text }: { message: TimelineMessage; text?: string }) {
  return <div className="message-body">{text ?? message.bodyMd}</div>;
}
