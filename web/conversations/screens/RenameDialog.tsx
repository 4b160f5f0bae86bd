import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { conversationWrites, invalidateAfter } from './api';

/** The server normalises the name the same way as on create, so what is typed here is sent as typed. */
export function RenameDialog({
  conversationId,
  name,
  topic,
  onClose,
}: {
  conversationId: string;
  name: string;
  topic: string;
  onClose: () => void;
}) {
  const { t, p } = useT();
  const client = useQueryClient();
  const [draftName, setDraftName] = useState(name);
  const [draftTopic, setDraftTopic] = useState(topic);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function save(e: React.FormEvent) {
    e.preventDefault();
    if (saving || !draftName.trim()) return;
    setSaving(true);
    setError(null);
    try {
      await conversationWrites.rename(conversationId, draftName, draftTopic);
      await invalidateAfter(client, 'detail', conversationId);
      onClose();
    } catch (err) {
      setError(friendlyError(err));
      setSaving(false);
    }
  }

  return (
    <Dialog title={t('ui.renameChannel')} closable={!saving} onClose={onClose}>
      <form className="stack" onSubmit={(e) => void save(e)}>
        <label className="field">
          <span className="field__label">{t('ui.name')}</span>
          <span className="field__row">
            <span aria-hidden="true">#</span>
            <input
              className="input"
              value={draftName}
              onChange={(e) => setDraftName(e.target.value)}
              autoFocus
            />
          </span>
        </label>
        <label className="field">
          <span className="field__label">{t('ui.topic')}</span>
          <textarea
            className="input"
            rows={2}
            value={draftTopic}
            onChange={(e) => setDraftTopic(e.target.value)}
          />
        </label>
        {error && (
          <p className="alert" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="btn btn--ghost" onClick={onClose} disabled={saving}>
            {t('ui.cancel')}
          </button>
          <button type="submit" className="btn btn--primary" disabled={saving || !draftName.trim()}>
            {saving ? t('ui.saving') : p('Save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
