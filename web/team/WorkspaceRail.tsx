import { useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import type { Me } from '@/api/me';
import { api } from '@/api/request';
import { friendlyError } from '@/api/errors';
import { invalidateAllButTimelines } from '@/api/queryClient';
import { queryKeys } from '@/api/queryKeys';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert, Field } from '@/ui/Field';
import { chipLetter, chipTooltip } from './railChip';
import './team.css';

/** One chip per team of the signed-in user; choosing another one switches the whole client over to it. */
export function WorkspaceRail({ me }: { me: Me }) {
  const { t } = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const [creating, setCreating] = useState(false);
  const [switching, setSwitching] = useState(false);

  async function choose(id: string) {
    if (id === me.workspaceId || switching) return;
    setSwitching(true);
    try {
      await api.post(`/workspaces/${encodeURIComponent(id)}/switch`);
      // Only the identity is awaited: the other reads refetch in the background, and a slow or failing one
      // must not hold the switch.
      void invalidateAllButTimelines(client);
      await client.refetchQueries({ queryKey: queryKeys.me() });
      navigate('/', { replace: true });
    } catch (error) {
      // The current team and the caches stay as they were; there is no screen to show this on.
      console.error('switch failed', error);
    } finally {
      setSwitching(false);
    }
  }

  return (
    <div className="ws-rail">
      {me.workspaces.map((w) => {
        const current = w.id === me.workspaceId;
        return (
          <button
            key={w.id}
            type="button"
            className="ws-chip"
            aria-current={current ? 'true' : undefined}
            aria-label={chipTooltip(w)}
            title={chipTooltip(w)}
            onClick={() => void choose(w.id)}
          >
            {chipLetter(w.name)}
          </button>
        );
      })}
      {!me.spectator && (
        <button
          type="button"
          className="ws-chip ws-chip--add"
          aria-label={t('ui.createANewWorkspace')}
          title={t('ui.createANewWorkspace')}
          onClick={() => setCreating(true)}
        >
          <Plus size={18} />
        </button>
      )}
      {creating && <CreateWorkspaceDialog onClose={() => setCreating(false)} />}
    </div>
  );
}

function CreateWorkspaceDialog({ onClose }: { onClose: () => void }) {
  const { t } = useT();
  const client = useQueryClient();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !name.trim()) return;
    setBusy(true);
    setError(null);
    try {
      // The name goes as typed; which team is current afterwards is whatever the refetched identity says.
      await api.post('/workspaces', { name });
      void client.invalidateQueries();
      await client.refetchQueries({ queryKey: queryKeys.me() });
      onClose();
    } catch (err) {
      setError(friendlyError(err));
      setBusy(false);
    }
  }

  return (
    <Dialog
      title={t('ui.newWorkspace')}
      sub={t('ui.youLlBeAdminChannelsDmsAndAgentsAreScopedToIt')}
      closable={!busy}
      onClose={onClose}
    >
      <form className="stack" onSubmit={(e) => void submit(e)}>
        <Field
          label={t('ui.name')}
          placeholder={t('ui.sideProject')}
          value={name}
          autoFocus
          onChange={(e) => setName(e.target.value)}
        />
        <Alert>{error}</Alert>
        <div className="dialog__actions">
          <button type="button" className="btn btn--ghost" disabled={busy} onClick={onClose}>
            {t('ui.cancel')}
          </button>
          <button type="submit" className="btn btn--primary" disabled={busy || !name.trim()}>
            {busy ? t('ui.creating') : t('ui.createWorkspace')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
