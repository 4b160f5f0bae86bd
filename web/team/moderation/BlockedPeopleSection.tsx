// The settings page's list of the people one blocked in this team, each with a way back.
import { useState } from 'react';
import { useMembers } from '@/api/members';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { moderationError } from './model';
import { moderationAvailable, useBlockChange, useBlocks } from './queries';

export function BlockedPeopleSection({ workspaceId }: { workspaceId: string }) {
  const { t, p } = useT();
  const blocks = useBlocks(workspaceId);
  const members = useMembers().data;
  const change = useBlockChange(workspaceId);
  const [error, setError] = useState('');
  if (!moderationAvailable(blocks)) return null;
  const list = blocks.data?.blocks ?? [];
  const nameOf = (memberId: string) =>
    members?.humans.find((h) => h.memberId === memberId)?.name ??
    members?.agents.find((a) => a.memberId === memberId)?.name ??
    p('Someone who left');

  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-blocked">
      <h2 id="settings-blocked">{t('ui.blockedPeople')}</h2>
      {list.length === 0 ? (
        <p className="small muted">
          {t('ui.youHavenTBlockedAnyoneInThisTeamOpenSomeoneSProfileToBlockThem')}
        </p>
      ) : (
        <ul className="team-list">
          {list.map((b) => (
            <li key={b.memberId} className="team-row team-row--compact">
              <span className="team-row__main">{nameOf(b.memberId)}</span>
              <button
                type="button"
                className="btn btn--ghost"
                disabled={change.isPending}
                onClick={() => {
                  setError('');
                  change.mutate(
                    { memberId: b.memberId, block: false },
                    { onError: (err) => setError(p(moderationError(err))) },
                  );
                }}
              >
                {t('ui.unblock')}
              </button>
            </li>
          ))}
        </ul>
      )}
      <Alert>{error}</Alert>
    </section>
  );
}
