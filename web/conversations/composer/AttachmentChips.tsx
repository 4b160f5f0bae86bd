// Files attached to the message being written: each shows its upload progress and can be cancelled while
// it uploads, offers Retry when it failed, and can be removed once done.
import { AlertCircle, Paperclip, RotateCw, X } from 'lucide-react';
import { useT } from '@/i18n';
import { uploadPercent, type PendingUpload } from './uploads';

export function AttachmentChips({
  uploads,
  onRemove,
  onRetry,
}: {
  uploads: readonly PendingUpload[];
  /** Cancels an upload in flight or drops a failed or finished one. */
  onRemove(id: string): void;
  onRetry(id: string): void;
}) {
  const { t, p } = useT();
  if (uploads.length === 0) return null;
  return (
    <ul className="attachment-chips">
      {uploads.map((u) => (
        <li key={u.id} className={`attachment-chip attachment-chip--${u.status}`} data-status={u.status}>
          {u.status === 'failed' ? (
            <AlertCircle size={13} aria-hidden="true" />
          ) : (
            <Paperclip size={13} aria-hidden="true" />
          )}
          <span className="attachment-chip__name">{u.name}</span>
          {u.status === 'uploading' && (
            <progress
              className="attachment-chip__progress"
              max={100}
              value={uploadPercent(u)}
              aria-label={p('Uploading {name}', { name: u.name })}
            />
          )}
          {u.status === 'failed' && (
            <>
              {u.file && (
                <button
                  type="button"
                  title={p('Retry')}
                  aria-label={p('Retry uploading {name}', { name: u.name })}
                  onClick={() => onRetry(u.id)}
                >
                  <RotateCw size={13} aria-hidden="true" />
                </button>
              )}
            </>
          )}
          <button
            type="button"
            title={u.status === 'uploading' ? t('ui.cancel') : t('ui.remove')}
            aria-label={
              u.status === 'uploading'
                ? p('Cancel uploading {name}', { name: u.name })
                : p('Remove attachment {name}', { name: u.name })
            }
            onClick={() => onRemove(u.id)}
          >
            <X size={13} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
