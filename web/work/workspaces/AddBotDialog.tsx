import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert, Field } from '@/ui/Field';
import { invalidateAfterWorkspaceChange } from '../queries';
import { Choice } from './Choice';
import { MODEL_ORDER, type BotWorkspace, type WorkspaceOptions } from './rules';
import { useWorkspaceText, workspaceError } from './text';

export function AddBotDialog({
  workspace,
  options,
  onClose,
}: {
  workspace: BotWorkspace;
  options: WorkspaceOptions;
  onClose: () => void;
}) {
  const { t } = useT();
  const w = useWorkspaceText();
  const client = useQueryClient();
  const models = MODEL_ORDER.filter((m) => options.botModels.includes(m));
  const [name, setName] = useState('');
  const [model, setModel] = useState(models[0] ?? 'flow');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const add = async () => {
    setBusy(true);
    setError('');
    try {
      await api.post(`/me/tarnwick/workspaces/${encodeURIComponent(workspace.id)}/bots`, {
        name: name.trim(),
        model,
      });
      await invalidateAfterWorkspaceChange(client, 'addBot');
      onClose();
    } catch (err) {
      setError(workspaceError(err));
      setBusy(false);
    }
  };

  return (
    <Dialog title={w('addBotTitle', { name: workspace.name })} closable={!busy} onClose={onClose}>
      <Field
        label={w('name')}
        placeholder={w('botNamePlaceholder')}
        value={name}
        maxLength={60}
        onChange={(e) => setName(e.target.value)}
      />
      <p className="muted small">{w('botNameHint')}</p>
      <Choice
        label={w('modelTier')}
        hint={w('modelHint')}
        values={models}
        value={model}
        text={(m) => t(`tier.${m}`)}
        onChange={setModel}
      />
      <Alert>{error}</Alert>
      <div className="dialog__actions">
        <button type="button" className="btn" disabled={busy} onClick={onClose}>
          {w('cancel')}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!name.trim() || busy}
          onClick={() => void add()}
        >
          {busy ? w('adding') : w('add')}
        </button>
      </div>
    </Dialog>
  );
}
