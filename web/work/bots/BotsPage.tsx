import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useSearchParams } from 'react-router-dom';
import { Bot } from 'lucide-react';
import { codeError } from '@/api/errors';
import { meQuery } from '@/api/me';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { botAccess, linkedBotsQuery } from '../queries';
import { BotCard } from './BotCard';
import { BotPicker } from './BotPicker';
import '../work.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** The bots linked into the team, and the picker that links one of the user's own. */
export function BotsPage() {
  const { t } = useT();
  const me = useQuery(meQuery).data;
  const access = botAccess(me);
  const [params, setParams] = useSearchParams();
  const bots = useQuery({
    ...linkedBotsQuery(access.userId, access.workspaceId),
    enabled: Boolean(access.workspaceId),
  });
  const [picker, setPicker] = useState<{ reportsTo: string | null } | null>(null);

  // "?invite=1" opens the picker once the role is known (for people who may link), then leaves the address.
  const invite = params.get('invite') === '1' && access.roleKnown;
  const [inviteSeen, setInviteSeen] = useState(false);
  if (!invite && inviteSeen) setInviteSeen(false);
  if (invite && !inviteSeen) {
    setInviteSeen(true);
    if (access.canWrite) setPicker({ reportsTo: access.admin ? params.get('reportsTo') : null });
  }
  useEffect(() => {
    if (!invite) return;
    const next = new URLSearchParams(params);
    next.delete('invite');
    next.delete('reportsTo');
    setParams(next, { replace: true });
  }, [invite, params, setParams]);

  const items = bots.data?.items ?? [];
  const coldStart = items.some((b) => !b.stale && (b.runState === 'stopped' || b.runState === 'starting'));
  const openInvite = () => setPicker({ reportsTo: null });

  return (
    <main className="work-page" aria-labelledby="bots-title">
      <header className="work-page__header">
        <h1 id="bots-title">
          <Bot size={20} aria-hidden="true" /> {t('bots.title')}
        </h1>
        {access.canWrite && (
          <div className="work-page__actions">
            <button type="button" className="btn btn--primary" onClick={openInvite}>
              {t('bots.invite')}
            </button>
          </div>
        )}
        <LearnButton page="bots" />
      </header>
      <p className="muted">{t('bots.subtitle')}</p>
      {bots.isPending ? (
        <p role="status">{t('bots.loading')}</p>
      ) : bots.isError ? (
        <div className="stack">
          <Alert>{codeError(bots.error instanceof Error ? bots.error.message : '')}</Alert>
          <div className="work-row">
            <button
              type="button"
              className="btn"
              disabled={bots.isFetching}
              onClick={() => void bots.refetch()}
            >
              {t('invite.retry')}
            </button>
          </div>
        </div>
      ) : items.length === 0 ? (
        <div className="work-empty">
          <Bot size={48} aria-hidden="true" />
          <p>{t('bots.empty')}</p>
          {access.canWrite && (
            <div className="work-row">
              <button type="button" className="btn btn--primary" onClick={openInvite}>
                {t('bots.invite')}
              </button>
              <Link className="btn" to="/workspaces">
                {t('picker.create')}
              </Link>
            </div>
          )}
        </div>
      ) : (
        <ul className="work-cards">
          {items.map((bot) => (
            <BotCard
              key={bot.agentId}
              bot={bot}
              canWrite={access.canWrite}
              admin={access.admin}
              chat={!access.spectator}
              open={params.get('bot') === bot.agentId}
            />
          ))}
        </ul>
      )}
      {coldStart && <p className="muted small">{t('bots.coldstart')}</p>}
      {picker && (
        <BotPicker
          userId={access.userId}
          workspaceId={access.workspaceId}
          reportsTo={picker.reportsTo}
          onClose={() => setPicker(null)}
        />
      )}
    </main>
  );
}
