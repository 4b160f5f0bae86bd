import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router-dom';
import { Monitor } from 'lucide-react';
import { meQuery } from '@/api/me';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { balanceQuery, botAccess, botWorkspacesQuery, workspaceOptionsQuery } from '../queries';
import { CreateWorkspaceDialog } from './CreateWorkspaceDialog';
import { priceText } from './rules';
import { useWorkspaceText, workspaceError } from './text';
import { WorkspaceCard } from './WorkspaceCard';
import '../work.css';
import { LearnButton } from '@/work/automation/LearnButton';

/** The user's computers for bots, with the wallet balance. */
export function WorkspacesPage() {
  const { locale } = useT();
  const w = useWorkspaceText();
  const client = useQueryClient();
  const access = botAccess(useQuery(meQuery).data);
  const enabled = access.canWrite && Boolean(access.userId && access.workspaceId);
  const list = useQuery({ ...botWorkspacesQuery(access.userId, access.workspaceId), enabled });
  const options = useQuery({ ...workspaceOptionsQuery(access.userId, access.workspaceId), enabled });
  const balance = useQuery({ ...balanceQuery(access.userId, access.workspaceId), enabled });
  const [creating, setCreating] = useState(false);
  const ready = list.isSuccess && options.data !== undefined;
  const failure = list.error ?? options.error;

  const retry = () => {
    for (const key of ['workspaces', 'workspace-options', 'balance'])
      void client.refetchQueries({ queryKey: [key] });
  };

  return (
    <main className="work-page" aria-labelledby="workspaces-title">
      <header className="work-page__header">
        <h1 id="workspaces-title">
          <Monitor size={20} aria-hidden="true" /> {w('title')}
        </h1>
        {access.canWrite && (
          <div className="work-page__actions">
            {balance.data && (
              <span className="work-balance">
                {w('balance')}{' '}
                <bdi data-testid="balance">{priceText(balance.data.balanceMicroUsd, locale)}</bdi>
              </span>
            )}
            <button
              type="button"
              className="btn btn--primary"
              disabled={!ready}
              onClick={() => setCreating(true)}
            >
              {w('createNew')}
            </button>
          </div>
        )}
        <LearnButton page="workspaces" />
      </header>
      <p className="muted">{w('hint')}</p>
      {!access.canWrite ? (
        <p>{w('ownersOnly')}</p>
      ) : failure ? (
        <div className="stack">
          <Alert>{workspaceError(failure)}</Alert>
          <p>{w('unavailable')}</p>
          <div className="work-row">
            <button type="button" className="btn" onClick={retry}>
              {w('retry')}
            </button>
            <Link to="/bots">{w('viewTeamBots')}</Link>
          </div>
        </div>
      ) : !ready ? (
        <p role="status">{w('loading')}</p>
      ) : list.data.length === 0 ? (
        <div className="work-empty">
          <p>{w('empty')}</p>
          <button type="button" className="btn btn--primary" onClick={() => setCreating(true)}>
            {w('createFirst')}
          </button>
        </div>
      ) : (
        <ul className="work-cards">
          {list.data.map((workspace) => (
            <WorkspaceCard key={workspace.id} workspace={workspace} options={options.data} />
          ))}
        </ul>
      )}
      {creating && options.data && (
        <CreateWorkspaceDialog
          options={options.data}
          balanceMicros={balance.data?.balanceMicroUsd ?? null}
          onClose={() => setCreating(false)}
        />
      )}
    </main>
  );
}
