// Setting one's status: quick picks, emoji and text, and when it clears.
import { useEffect, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import type { MeUser } from '@/api/me';
import { api, isApiError } from '@/api/request';
import {
  expiryFor,
  memberStatus,
  statusLabel,
  STATUS_TEXT_MAX,
  statusProblem,
  type ClearAfter,
} from '@/api/status';
import { firstDayOfWeek, formatDateTime, useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { applyUserAnswer } from './accountCache';
import { profileErrorKey } from './profileErrors';

const QUICK_PICKS = [
  ['📅', 'ui.profileMeeting'],
  ['🚌', 'ui.profileCommuting'],
  ['🤒', 'ui.profileSick'],
  ['🌴', 'ui.profileVacation'],
  ['🏠', 'ui.profileRemote'],
] as const;

const CHOICES: [ClearAfter, string][] = [
  ['never', 'ui.profileNever'],
  ['30m', 'ui.profileHalfHour'],
  ['1h', 'ui.profileHour'],
  ['4h', 'ui.profileFourHours'],
  ['today', 'ui.profileToday'],
  ['week', 'ui.profileWeek'],
];

/** Re-renders once the shown status expires, so it leaves the page without a reload. */
function useExpiryTick(expiresAt: string | null): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!expiresAt) return;
    const wait = Date.parse(expiresAt) - Date.now() + 50;
    if (wait <= 0 || wait >= 2 ** 31 - 1) return;
    const timer = setTimeout(() => setNow(Date.now()), wait);
    return () => clearTimeout(timer);
  }, [expiresAt]);
  return now;
}

export function StatusEditor({ user }: { user: MeUser }) {
  const { t, locale } = useT();
  const client = useQueryClient();
  const now = useExpiryTick(user.statusExpiresAt);
  const shown = memberStatus(user, now);
  const startEmoji = shown?.emoji ?? '';
  const startText = shown?.text ?? '';
  const startChoice: ClearAfter = shown?.expiresAt ? 'keep' : 'never';
  const [emoji, setEmoji] = useState(startEmoji);
  const [text, setText] = useState(startText);
  const [choice, setChoice] = useState<ClearAfter>(startChoice);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const start = `${startEmoji}\n${startText}\n${startChoice}`;
  const [shownStart, setShownStart] = useState(start);
  if (shownStart !== start) {
    setShownStart(start);
    setEmoji(startEmoji);
    setText(startText);
    setChoice(startChoice);
  }

  const changed = emoji.trim() !== startEmoji || text.trim() !== startText || choice !== startChoice;

  const send = async (body: Record<string, string | null>) => {
    setBusy(true);
    setError(null);
    try {
      applyUserAnswer(client, (await api.patch<{ user: MeUser }>('/users/me', body)).user);
    } catch (e) {
      setError(t(profileErrorKey(isApiError(e) ? e.message : ''), { max: STATUS_TEXT_MAX }));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    const at = new Date();
    const expires = expiryFor(choice, at, firstDayOfWeek(), shown?.expiresAt ?? null);
    const problem = statusProblem(emoji, text, expires, at.getTime());
    if (problem) {
      setError(t(`profile.err.${problem}`, { max: STATUS_TEXT_MAX }));
      return;
    }
    const e = emoji.trim();
    const x = text.trim();
    if (!e && !x) return void send({ statusEmoji: null, statusText: null, statusExpiresAt: null });
    void send({
      statusEmoji: e || null,
      statusText: x || null,
      statusExpiresAt: expires === null ? null : new Date(expires).toISOString(),
    });
  };

  return (
    <fieldset className="team-fieldset stack stack--tight">
      <legend>{t('ui.profileStatus')}</legend>
      {shown && <p className="small">{statusLabel(shown, now, locale)}</p>}
      <div className="team-row__buttons" role="group" aria-label={t('ui.profileQuickPicks')}>
        {QUICK_PICKS.map(([icon, key]) => (
          <button
            key={key}
            type="button"
            className="btn btn--ghost"
            onClick={() => {
              setEmoji(icon);
              setText(t(key));
            }}
          >
            {icon} {t(key)}
          </button>
        ))}
      </div>
      <div className="team-status-fields">
        <label className="field">
          <span className="field__label">{t('ui.profileEmoji')}</span>
          <input
            className="input team-emoji"
            value={emoji}
            placeholder="🙂"
            onChange={(e) => setEmoji(e.target.value)}
          />
        </label>
        <label className="field team-grow">
          <span className="field__label">
            {t('ui.profileStatusQuestion')}{' '}
            <span className="muted small">
              {Array.from(text.trim()).length}/{STATUS_TEXT_MAX}
            </span>
          </span>
          <input className="input" value={text} onChange={(e) => setText(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{t('ui.profileClearAfter')}</span>
          <select className="input" value={choice} onChange={(e) => setChoice(e.target.value as ClearAfter)}>
            {shown?.expiresAt && (
              <option value="keep">{t('ui.profileKeep', { date: formatDateTime(shown.expiresAt) })}</option>
            )}
            {CHOICES.map(([value, key]) => (
              <option key={value} value={value}>
                {t(key)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <Alert>{error}</Alert>
      <div className="team-row__buttons">
        <button type="button" className="btn btn--primary" disabled={busy || !changed} onClick={save}>
          {busy ? t('ui.profileSaving') : t('ui.profileSaveStatus')}
        </button>
        {shown && (
          <button
            type="button"
            className="btn"
            disabled={busy}
            onClick={() => void send({ statusEmoji: null, statusText: null, statusExpiresAt: null })}
          >
            {t('ui.profileClearStatus')}
          </button>
        )}
      </div>
    </fieldset>
  );
}
