import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { codeError } from '@/api/errors';
import { meQuery } from '@/api/me';
import { api } from '@/api/request';
import { useT } from '@/i18n';
import { budgetText } from '../bots/budget';
import { SpendMeter } from '../bots/SpendMeter';
import { botAccess, type LinkedBot, linkedBotsQuery } from '../queries';
import { ListenControl } from './ListenControl';
import '../work.css';

/** The agent blocks of the member profile panel: how the bot listens, what it spent, where to change it. */
export function AgentProfileSections({
  memberId,
  onNavigate,
}: {
  memberId: string;
  onNavigate?: () => void;
}) {
  const { t } = useT();
  const client = useQueryClient();
  const access = botAccess(useQuery(meQuery).data);
  const bots = useQuery({
    ...linkedBotsQuery(access.userId, access.workspaceId),
    enabled: Boolean(access.workspaceId) && !access.spectator,
  });
  const [picked, setPicked] = useState<string | null>(null);
  const [error, setError] = useState('');
  const bot = bots.data?.items.find((b) => b.memberId === memberId);
  if (access.spectator || !bot) return null;
  const owns = access.canWrite && bot.ownerIsMe;

  const pick = async (mode: string) => {
    if (picked !== null || mode === bot.listen) return;
    setPicked(mode);
    setError('');
    try {
      const res = await api.patch<{ agent: { listen: string } }>(
        `/tarnwick-bots/${encodeURIComponent(bot.agentId)}`,
        {
          listen: mode,
        },
      );
      // Every cached list of linked bots learns the new mode at once.
      client.setQueriesData<{ items: LinkedBot[] }>({ queryKey: ['linked-bots'] }, (data) =>
        data
          ? {
              items: data.items.map((b) =>
                b.agentId === bot.agentId ? { ...b, listen: res.agent.listen } : b,
              ),
            }
          : data,
      );
    } catch (err) {
      setError(codeError(err instanceof Error ? err.message : ''));
    } finally {
      setPicked(null);
    }
  };

  return (
    <div className="stack agent-profile">
      <ListenControl
        mode={picked ?? bot.listen}
        editable={owns}
        busy={picked !== null}
        onPick={(m) => void pick(m)}
      />
      {error && (
        <p className="work-error" role="alert">
          {error}
        </p>
      )}
      <div className="stack stack--tight">
        <h3 className="field__label">{t('profile.usage')}</h3>
        <SpendMeter spentUsd={bot.spentUsdMonth} budgetUsd={bot.budgetUsdMonth} />
        <p>{t('profile.budget', { budget: budgetText(bot.budgetUsdMonth, t) })}</p>
      </div>
      <Link
        className="btn agent-profile__link"
        to={`/bots?bot=${encodeURIComponent(bot.agentId)}`}
        onClick={onNavigate}
      >
        {t('profile.settings')}
      </Link>
      {owns && (
        <Link className="btn agent-profile__link" to="/workspaces" onClick={onNavigate}>
          {t('nav.workspaces')}
        </Link>
      )}
    </div>
  );
}
