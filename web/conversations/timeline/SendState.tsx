// Under the member's own message while it is not stored yet: nothing while it is being sent, and "Not sent"
// with Retry and Discard once its send failed or went unanswered.
import { useQueryClient } from '@tanstack/react-query';
import { AlertCircle } from 'lucide-react';
import { useT } from '@/i18n';
import { discardSend, retrySend, type Message } from '@/conversations/messages';

export function SendState({ message }: { message: Message }) {
  const { p } = useT();
  const client = useQueryClient();
  if (!message.sendFailed) return null;
  return (
    <div className="message-not-sent">
      <AlertCircle size={13} aria-hidden="true" />
      <span className="message-not-sent__text">{p('Not sent')}</span>
      {/* The row stays "not sent" when the retry fails again, so the rejection has nothing more to say. */}
      <button
        type="button"
        className="btn--link"
        onClick={() => void retrySend(client, message).catch(() => {})}
      >
        {p('Retry')}
      </button>
      <button type="button" className="btn--link" onClick={() => discardSend(client, message)}>
        {p('Discard')}
      </button>
    </div>
  );
}
