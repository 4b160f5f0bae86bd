import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { conversationWrites, createdConversationId, invalidateAfter } from './api';
import { normalizeChannelName } from './rules';

export function CreateChannelDialog({ onClose }: { onClose: () => void }) {
  const { t } = useT();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function create(e: React.FormEvent) {
    e.preventDefault();
    const normalized = normalizeChannelName(name.trim());
    if (!normalized || busy) return;
    setBusy(true);
    setError(null);
    try {
      const id = createdConversationId(await conversationWrites.createChannel(normalized));
      await invalidateAfter(client, 'list');
      setName('');
      onClose();
      if (id) navigate(`/c/${encodeURIComponent(id)}`);
    } catch (err) {
      // The input stays open with its text so the name can be corrected.
      setError(friendlyError(err));
      setBusy(false);
    }
  }

  return (
    <Dialog title={t('ui.createChannel')} closable={!busy} onClose={onClose}>
      <form className="stack" onSubmit={(e) => void create(e)}>
        <label className="field">
          <span className="field__label">{t('ui.name')}</span>
          <input
            className="input"
            value={name}
            placeholder={t('ui.channelName')}
            onChange={(e) => setName(e.target.value)}
            autoFocus
          />
        </label>
        {error && (
          <p className="alert" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="btn btn--ghost" onClick={onClose} disabled={busy}>
            {t('ui.cancel')}
          </button>
          <button type="submit" className="btn btn--primary" disabled={busy || !name.trim()}>
            {t('ui.createChannel')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

/** The "+" beside the sidebar's Channels heading; the sidebar leaves it out of the spectator view. */
export function CreateChannelButton() {
  const { t } = useT();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className="icon-btn"
        title={t('ui.createChannel')}
        aria-label={t('ui.createChannel')}
        onClick={() => setOpen(true)}
      >
        <Plus size={15} />
      </button>
      {open && <CreateChannelDialog onClose={() => setOpen(false)} />}
    </>
  );
}
