import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { invalidateAfterWorkspaceChange } from '../queries';
import { MODEL_ORDER, type BotWorkspace } from './rules';
import { useWorkspaceText, workspaceError } from './text';

const MASCOTS: Record<string, string> = {
  blue: '#2563eb',
  green: '#16a34a',
  pink: '#db2777',
  purple: '#7c3aed',
  black: '#111827',
};

export function BotRow({ workspaceId, bot }: { workspaceId: string; bot: BotWorkspace['bots'][number] }) {
  const { t } = useT();
  const w = useWorkspaceText();
  const client = useQueryClient();
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(bot.name);
  const [error, setError] = useState('');
  const path = `/me/tarnwick/workspaces/${encodeURIComponent(workspaceId)}/bots/${encodeURIComponent(bot.id)}`;
  // A tier the screen does not know is shown as the platform names it.
  const modelText = !bot.model ? '' : MODEL_ORDER.includes(bot.model) ? t(`tier.${bot.model}`) : bot.model;

  const run = async (send: () => Promise<unknown>) => {
    try {
      await send();
      setError('');
      setEditing(false);
      await invalidateAfterWorkspaceChange(client, 'other');
    } catch (err) {
      setError(workspaceError(err));
    }
  };

  return (
    <li className="work-bot" data-bot={bot.name}>
      <span
        className="work-bot__dot"
        aria-hidden="true"
        style={{ background: MASCOTS[bot.mascotVariant ?? ''] ?? 'currentColor' }}
      />
      {editing ? (
        <>
          <input
            className="input work-bot__input"
            aria-label={w('name')}
            value={name}
            maxLength={60}
            onChange={(e) => setName(e.target.value)}
          />
          <button
            type="button"
            className="btn btn--primary"
            disabled={!name.trim()}
            onClick={() => void run(() => api.patch(path, { name: name.trim() }))}
          >
            {w('save')}
          </button>
          <button type="button" className="btn" onClick={() => setEditing(false)}>
            {w('cancel')}
          </button>
        </>
      ) : (
        <>
          <span className="work-bot__name" dir="auto">
            {bot.name}
          </span>
          {modelText && <span className="muted small">{modelText}</span>}
          <span className="work-card__spacer" />
          <button
            type="button"
            className="btn"
            onClick={() => {
              setName(bot.name);
              setEditing(true);
            }}
          >
            {w('name')}
          </button>
          <button
            type="button"
            className="btn btn--danger"
            onClick={() => {
              if (window.confirm(w('confirmDeleteBot', { name: bot.name }))) void run(() => api.del(path));
            }}
          >
            {w('delete')}
          </button>
        </>
      )}
      {error && (
        <span className="work-bot__error" role="alert">
          {error}
        </span>
      )}
    </li>
  );
}
