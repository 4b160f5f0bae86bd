// Stand-ins for the timeline and composer until the timeline area's own components are mounted here: a
// plain list of the loaded top-level messages and a plain send box.
import { useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import type { Message } from '@/conversations/messages';
import { sendMessage } from '@/conversations/messages';
import type { DirectoryMember } from './directory';

export function InterimTimeline({
  messages,
  directory,
  highlightId,
}: {
  messages: Message[];
  directory: Map<string, DirectoryMember>;
  highlightId?: string | null;
}) {
  return (
    <ol className="interim-timeline">
      {messages
        .filter((m) => !m.parentId)
        .map((m) => (
          <li
            key={m.id}
            data-message-id={m.id}
            className={m.id === highlightId ? 'is-highlighted' : undefined}
          >
            <strong>{directory.get(m.memberId)?.name ?? m.memberId.slice(0, 6)}</strong> {m.bodyMd}
            {m.replyCount ? <span className="small"> · {m.replyCount} reply</span> : null}
          </li>
        ))}
    </ol>
  );
}

function clientMessageId(): string {
  return `m_${crypto.randomUUID().replace(/-/g, '').slice(0, 30)}`;
}

export function InterimComposer({
  conversationId,
  placeholder,
  onTyping,
}: {
  conversationId: string;
  placeholder: string;
  onTyping: () => void;
}) {
  const [text, setText] = useState('');
  const client = useQueryClient();
  const lastTyping = useRef(0);
  async function send() {
    const bodyMd = text.trim();
    if (!bodyMd) return;
    setText('');
    try {
      await sendMessage(client, { conversationId, bodyMd, clientMessageId: clientMessageId() });
    } catch {
      setText(bodyMd);
    }
  }
  return (
    <textarea
      className="input interim-composer"
      aria-label={placeholder}
      placeholder={placeholder}
      value={text}
      rows={2}
      onChange={(e) => {
        setText(e.target.value);
        if (Date.now() - lastTyping.current > 3000) {
          lastTyping.current = Date.now();
          onTyping();
        }
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
          e.preventDefault();
          void send();
        }
      }}
    />
  );
}
