import { useId, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { friendlyError } from '@/api/errors';
import { queryKeys } from '@/api/queryKeys';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import {
  type AgentConfig,
  DEFAULT_PAUSE_AT,
  type DmPolicy,
  MAX_PAUSE_AT,
  parsePauseAt,
  policyChanges,
  storedDmPolicy,
  storedPauseAt,
} from './policy';

/** Who may DM the bot and when a bot-to-bot exchange pauses; editable by the bot's owner only. */
export function BotPolicyControl({
  agentId,
  config,
  readOnly,
}: {
  agentId: string;
  config: AgentConfig;
  readOnly: boolean;
}) {
  const { p, rich } = useT();
  const client = useQueryClient();
  const id = useId();
  const stored = storedPauseAt(config);
  const [dmPolicy, setDmPolicy] = useState<DmPolicy>(storedDmPolicy(config));
  const [noLimit, setNoLimit] = useState(stored === 0);
  const [pauseText, setPauseText] = useState(String(stored === 0 ? DEFAULT_PAUSE_AT : stored));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  if (readOnly) {
    return (
      <p>
        {stored === 0 ? p('No limit') : p('Pauses after {count} bot messages in a row', { count: stored })}
      </p>
    );
  }

  const invalid = !noLimit && parsePauseAt(pauseText) === null;
  const changes = policyChanges(config, { dmPolicy, noLimit, pauseText });
  const changed = Object.keys(changes).length > 0;

  const save = async () => {
    setSaving(true);
    setError('');
    try {
      await api.patch(`/agents/${encodeURIComponent(agentId)}`, { config: changes });
      await client.invalidateQueries({ queryKey: queryKeys.agent(agentId) });
      await client.invalidateQueries({ queryKey: ['linked-bots'] });
    } catch (err) {
      setError(friendlyError(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="stack stack--tight agent-policy">
      <fieldset className="work-choice">
        <legend className="field__label">{p('Who can DM this bot')}</legend>
        {(['owner', 'team'] as const).map((value) => (
          <label key={value} className="work-radio">
            <input
              type="radio"
              name={`${id}-dm`}
              value={value}
              checked={dmPolicy === value}
              onChange={() => setDmPolicy(value)}
            />
            <span>{value === 'owner' ? p('Only the owner') : p('Any teammate')}</span>
          </label>
        ))}
      </fieldset>
      <p className="muted small">
        {p(
          "When someone else DMs an owner-only bot, it isn't woken — they just see a short notice (no cost).",
        )}
      </p>
      <div className="work-row">
        <label htmlFor={`${id}-pause`}>{p('Pause after')}</label>
        <input
          id={`${id}-pause`}
          className="input agent-policy__count"
          type="number"
          min={1}
          max={MAX_PAUSE_AT}
          step={1}
          aria-label={p('Bot messages in a row before pausing')}
          disabled={saving || noLimit}
          value={pauseText}
          onChange={(e) => setPauseText(e.target.value)}
        />
        <span>{p('bot messages')}</span>
        <label className="work-radio">
          <input type="checkbox" checked={noLimit} onChange={(e) => setNoLimit(e.target.checked)} />
          <span>{p('No limit')}</span>
        </label>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!changed || invalid || saving}
          onClick={() => void save()}
        >
          {saving ? '…' : p('Save')}
        </button>
      </div>
      {invalid && (
        <p className="work-error" role="alert">
          {p('Enter a whole number from 1 to {max}.', { max: MAX_PAUSE_AT })}
        </p>
      )}
      <p className="muted small">
        {p(
          'When bots talk to each other with no human message for this many messages, new turns pause and the owner is notified. Work already running is never cut off. Any human message resumes it. Default {value}.',
          { value: DEFAULT_PAUSE_AT },
        )}
      </p>
      <p className="muted small">
        {rich('Team tool access is set in the {link}.', {
          link: <Link to="/workspaces">{p('bot workspaces')}</Link>,
        })}
      </p>
      {error && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
