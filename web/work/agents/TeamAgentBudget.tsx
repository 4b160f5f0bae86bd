import { useId, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { memberError } from '@/api/errors';
import { meQuery } from '@/api/me';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import '../work.css';

/** The entered cap: null for an empty text, else the text as a number (NaN when it is not one). */
export function enteredCap(text: string): number | null {
  const value = text.trim();
  return value === '' ? null : Number(value);
}

/** The team's monthly cap on agent spend; admins change it, everyone else sees it. */
export function TeamAgentBudget({
  teamId,
  cap,
  admin,
}: {
  teamId: string;
  cap: number | null;
  admin: boolean;
}) {
  const { t, p } = useT();
  const client = useQueryClient();
  const id = useId();
  const storedText = cap === null ? '' : String(cap);
  const [text, setText] = useState(storedText);
  const [basis, setBasis] = useState(`${teamId}|${storedText}`);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState('');
  // Another team, or a cap changed elsewhere: start again from what is stored.
  if (basis !== `${teamId}|${storedText}`) {
    setBasis(`${teamId}|${storedText}`);
    setText(storedText);
    setSaved(false);
  }
  const value = enteredCap(text);
  const changed = value !== cap;

  const save = async () => {
    if (value !== null && (!Number.isFinite(value) || value < 0)) {
      setError(p('Enter a dollar amount, or leave empty for unlimited.'));
      return;
    }
    setSaving(true);
    setError('');
    try {
      await api.patch(`/workspaces/${encodeURIComponent(teamId)}`, { budgetUsdMonth: value });
      await client.invalidateQueries({ queryKey: meQuery.queryKey });
      setSaved(true);
    } catch (err) {
      setError(memberError(err instanceof Error ? err.message : ''));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="stack stack--tight team-budget" aria-labelledby={`${id}-title`}>
      <h2 id={`${id}-title`}>{t('ui.monthlyAgentBudget')}</h2>
      <p className="muted">
        {t('ui.aWorkspaceWideCapOnEstimatedAgentSpendWhenItSReachedAllAgentRunsPauseUntilY')}
      </p>
      <div className="work-row">
        <span aria-hidden="true">$</span>
        <input
          className="input team-budget__input"
          type="number"
          min={0}
          step={1}
          placeholder={t('ui.unlimited')}
          aria-label={t('ui.monthlyAgentBudget')}
          disabled={!admin || saving}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setSaved(false);
            setError('');
          }}
        />
        <span>{t('ui.month')}</span>
        {admin && (
          <button
            type="button"
            className="btn btn--primary"
            disabled={!changed || saving}
            onClick={() => void save()}
          >
            {saving ? t('ui.saving') : t('ui.saveBudget')}
          </button>
        )}
      </div>
      {admin && saved && (
        <p className="alert alert--ok" role="status">
          {t('ui.saved')}
        </p>
      )}
      {error && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
