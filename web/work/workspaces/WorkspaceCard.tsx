import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Monitor } from 'lucide-react';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { invalidateAfterWorkspaceChange } from '../queries';
import { AddBotDialog } from './AddBotDialog';
import { BotRow } from './BotRow';
import { Choice } from './Choice';
import { IDLE_CHOICES, gbText, resizeStep, type BotWorkspace, type WorkspaceOptions } from './rules';
import { useWorkspaceText, workspaceError } from './text';

const STATES = ['running', 'starting', 'stopped'];
const STATE_TONE: Record<string, string> = { running: 'ok', starting: 'info' };
const PLAN_TONE: Record<string, string> = { trial: 'info', grace: 'warn', suspended: 'danger' };

export function WorkspaceCard({
  workspace,
  options,
}: {
  workspace: BotWorkspace;
  options: WorkspaceOptions;
}) {
  const { t } = useT();
  const w = useWorkspaceText();
  const client = useQueryClient();
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [resizing, setResizing] = useState(false);
  const [error, setError] = useState('');
  const state = STATES.includes(workspace.runState) ? workspace.runState : 'unknown';
  const plan = PLAN_TONE[workspace.plan] ? workspace.plan : 'active';
  const full = workspace.slots > 0 && workspace.botCount >= workspace.slots;
  const up = resizeStep(options, workspace, 'up');
  const down = resizeStep(options, workspace, 'down');
  const runMode = workspace.runMode === 'always_on' ? 'always_on' : 'eco';
  const path = `/me/tarnwick/workspaces/${encodeURIComponent(workspace.id)}`;

  const change = async (send: () => Promise<unknown>) => {
    try {
      await send();
      // Any success clears an earlier failure of this card.
      setError('');
      await invalidateAfterWorkspaceChange(client, 'other');
    } catch (err) {
      setError(workspaceError(err));
    }
  };

  const resize = async (size: typeof up) => {
    if (!size) return;
    setResizing(true);
    await change(() => api.post(`${path}/resize`, size));
    setResizing(false);
  };

  const rename = () => {
    const answer = window.prompt(w('renamePrompt'), workspace.name);
    if (answer === null || !answer.trim()) return;
    void change(() => api.patch(path, { name: answer.trim() }));
  };

  const remove = () => {
    if (!window.confirm(w('confirmDelete', { name: workspace.name }))) return;
    void change(() => api.del(path));
  };

  return (
    <li className="work-card" data-workspace={workspace.name}>
      <div className="work-card__title">
        <Monitor size={18} aria-hidden="true" />
        <h2 dir="auto">{workspace.name}</h2>
        <span className={`work-badge work-badge--${STATE_TONE[state] ?? 'muted'}`} data-testid="run-state">
          {t(`ws.state.${state}`)}
        </span>
        {plan !== 'active' && (
          <span className={`work-badge work-badge--${PLAN_TONE[plan]}`}>{t(`ws.plan.${plan}`)}</span>
        )}
        <span className="work-card__spacer" />
        <button type="button" className="btn" aria-expanded={open} onClick={() => setOpen(!open)}>
          {open ? w('collapse') : w('settings')}
        </button>
        <button type="button" className="btn btn--danger" onClick={remove}>
          {w('delete')}
        </button>
      </div>
      <p className="work-card__spec">
        <span>{w('cores', { count: workspace.vcpu })}</span>
        <span>{gbText(workspace.memMb)} GB</span>
        <span>{workspace.diskGb} GB</span>
        <span>
          {w('bots')} <bdi>{`${workspace.botCount}/${workspace.slots}`}</bdi>
        </span>
        <span>{runMode === 'always_on' ? w('alwaysOn') : w('eco')}</span>
      </p>
      {full && <p className="muted">{w('slotsFull')}</p>}
      {open && (
        <div className="work-card__settings stack">
          <Choice
            label={w('runMode')}
            hint={t(`ws.mode.${runMode}`)}
            values={['eco', 'always_on'] as const}
            value={runMode}
            text={(v) => w(v === 'eco' ? 'eco' : 'alwaysOn')}
            onChange={(v) => void change(() => api.patch(path, { runMode: v }))}
          />
          <Choice
            label={w('idleShutdown')}
            hint={w('idleHint')}
            values={IDLE_CHOICES}
            value={workspace.idleMinutes}
            text={(v) => w('minutes', { count: v })}
            onChange={(v) => void change(() => api.patch(path, { idleMinutes: v }))}
          />
          {up && (
            <div className="stack stack--tight">
              <span className="field__label">{w('size')}</span>
              <p className="muted small">{w('sizeHint')}</p>
              <div className="work-row">
                <button type="button" className="btn" disabled={resizing} onClick={() => void resize(up)}>
                  {resizing ? w('changing') : w('increaseMemory', { count: gbText(up.memMb) })}
                </button>
              </div>
            </div>
          )}
          <div className="work-row">
            <button
              type="button"
              className="btn"
              disabled={!down || resizing}
              onClick={() => void resize(down)}
            >
              {down ? w('decrease') : w('smallest')}
            </button>
            <button type="button" className="btn" onClick={rename}>
              {w('rename')}
            </button>
          </div>
        </div>
      )}
      <ul className="work-bots">
        {workspace.bots.map((bot) => (
          <BotRow key={bot.id} workspaceId={workspace.id} bot={bot} />
        ))}
      </ul>
      <div className="work-row">
        <button type="button" className="btn" disabled={full} onClick={() => setAdding(true)}>
          {w('addBot')}
        </button>
      </div>
      <Alert>{error}</Alert>
      {adding && <AddBotDialog workspace={workspace} options={options} onClose={() => setAdding(false)} />}
    </li>
  );
}
