// Stand-ins for the timeline and composer until the timeline area's own components are mounted here: a
// plain newest-page list that refetches on this conversation's events, and a plain send box.
import { useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { eventStream } from '@/realtime/eventStream';
import { useUiStore } from '@/realtime/uiStore';

interface InterimMessage {
  id: string;
  memberId: string;
  parentId: string | null;
  bodyMd: string;
  replyCount?: number;
}

const interimKey = (id: string) => ['interim-messages', id] as const;

export function InterimTimeline({
  conversationId,
  highlightId,
}: {
  conversationId: string;
  highlightId?: string | null;
}) {
  const client = useQueryClient();
  const directory = useUiStore((s) => s.directory);
  const list = useQuery({
    queryKey: interimKey(conversationId),
    queryFn: ({ signal }) =>
      api.get<{ messages: InterimMessage[] }>(
        `/conversations/${encodeURIComponent(conversationId)}/messages?limit=50`,
        signal,
      ),
  });
  useEffect(() => {
    eventStream.send({ type: 'subscribe', conversationId });
    return eventStream.on((event) => {
      if (event.type.startsWith('message.') && event.conversationId === conversationId) {
        void client.invalidateQueries({ queryKey: interimKey(conversationId) });
      } else if (event.type === 'message.new') {
        const m = event.message as { conversationId?: string } | undefined;
        if (m?.conversationId === conversationId)
          void client.invalidateQueries({ queryKey: interimKey(conversationId) });
      }
    });
  }, [client, conversationId]);
  const nameOf = (memberId: string) => {
    const entry = Object.values(directory).find((e) => e.memberId === memberId || e.id === memberId);
    return typeof entry?.name === 'string' ? entry.name : memberId.slice(0, 6);
  };
  return (
    <ol className="interim-timeline" aria-label="messages">
      {(list.data?.messages ?? [])
        .filter((m) => !m.parentId)
        .map((m) => (
          <li
            key={m.id}
            data-message-id={m.id}
            className={m.id === highlightId ? 'is-highlighted' : undefined}
          >
            <strong>{nameOf(m.memberId)}</strong> {m.bodyMd}
            {m.replyCount ? <span className="muted small"> · {m.replyCount} reply</span> : null}
          </li>
        ))}
    </ol>
  );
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
    const body = text.trim();
    if (!body) return;
    const clientMessageId = `m_${crypto.randomUUID().replace(/-/g, '').slice(0, 30)}`;
    await api.post(`/conversations/${encodeURIComponent(conversationId)}/messages`, {
      bodyMd: body,
      clientMessageId,
    });
    setText('');
    void client.invalidateQueries({ queryKey: interimKey(conversationId) });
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
          void send().catch(() => {});
        }
      }}
    />
  );
}
