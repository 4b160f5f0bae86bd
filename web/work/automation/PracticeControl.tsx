import { useId, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useNavigate } from 'react-router-dom';
import { useMe } from '@/api/me';
import { botAccess, linkedBotsQuery } from '../queries';
import { newHandoff } from './handoff';
import { useAutomationText } from './useText';

/**
 * Hands a prepared request to one of the user's own bots: its DM opens with the request in the composer, unsent.
 * `onLeave` runs just before leaving (a dialog closes itself).
 */
export function PracticeControl({ text, onLeave }: { text: string; onLeave?: () => void }) {
  const tx = useAutomationText();
  const navigate = useNavigate();
  const access = botAccess(useMe());
  const selectId = useId();
  const bots = useQuery({
    ...linkedBotsQuery(access.userId, access.workspaceId),
    enabled: access.canWrite && Boolean(access.workspaceId),
  });
  // Only the user's own bots that still exist on the bot platform can take a request from them.
  const mine = (bots.data?.items ?? []).filter((b) => b.ownerIsMe && !b.stale);
  const [choice, setChoice] = useState('');
  const chosen = mine.find((b) => b.memberId === choice) ?? mine[0] ?? null;

  if (!access.canWrite) return <p>{tx('readOnly')}</p>;
  if (bots.isPending) return <p role="status">{tx('botsLoading')}</p>;
  if (bots.isError) {
    return (
      <div className="stack">
        <p role="alert">{tx('botsFailed')}</p>
        <div className="work-row">
          <button
            type="button"
            className="btn"
            disabled={bots.isFetching}
            onClick={() => void bots.refetch()}
          >
            {tx('retry')}
          </button>
        </div>
      </div>
    );
  }
  if (mine.length === 0) {
    return (
      <div className="stack">
        <p>{tx('noBots')}</p>
        <Link to="/bots?invite=1" onClick={onLeave}>
          {tx('linkBot')}
        </Link>
      </div>
    );
  }

  const ready = Boolean(chosen) && !bots.isFetching;
  const tryIt = () => {
    if (!chosen || !access.canWrite || !access.workspaceId || bots.isError || bots.isFetching) return;
    const learn = newHandoff({
      userId: access.userId,
      workspaceId: access.workspaceId,
      memberId: chosen.memberId,
      text,
    });
    onLeave?.();
    navigate(`/d/${encodeURIComponent(chosen.memberId)}`, { state: { learn } });
  };

  return (
    <div className="stack practice">
      <label htmlFor={selectId}>{tx('myBot')}</label>
      <select id={selectId} value={chosen?.memberId ?? ''} onChange={(e) => setChoice(e.target.value)}>
        {mine.map((b) => (
          <option key={b.memberId} value={b.memberId}>
            {tx('botOption', { name: b.name, handle: b.handle })}
          </option>
        ))}
      </select>
      <div className="work-row">
        <button type="button" className="btn btn--primary" disabled={!ready} onClick={tryIt}>
          {tx('tryIt')}
        </button>
      </div>
      <p className="muted small">{tx('tryNote')}</p>
    </div>
  );
}
