// Files attached to the message being written, each removable before sending.
import { Paperclip, X } from 'lucide-react';
import { useT } from '@/i18n';
import type { Attachment } from '@/conversations/messages';

export function AttachmentChips({
  attachments,
  onRemove,
}: {
  attachments: readonly Attachment[];
  onRemove(key: string): void;
}) {
  const { t, p } = useT();
  if (attachments.length === 0) return null;
  return (
    <ul className="attachment-chips">
      {attachments.map((a) => (
        <li key={a.key} className="attachment-chip">
          <Paperclip size={13} aria-hidden="true" />
          <span>{a.name}</span>
          <button
            type="button"
            title={t('ui.remove')}
            aria-label={p('Remove attachment {name}', { name: a.name })}
            onClick={() => onRemove(a.key)}
          >
            <X size={13} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
