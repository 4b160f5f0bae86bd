// Block, unblock and report from a member's profile panel. Shown only where moderation is there, never to
// spectators and never on one's own profile.
import { useState } from 'react';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { moderationError } from './model';
import { moderationAvailable, useBlockChange, useBlocks } from './queries';
import { openReport } from './reportOpener';

interface Props {
  workspaceId: string;
  memberId: string;
  name: string | null;
}

export function ProfileModeration({ workspaceId, memberId, name }: Props) {
  const { p } = useT();
  const blocks = useBlocks(workspaceId);
  const change = useBlockChange(workspaceId);
  const [error, setError] = useState('');
  if (!moderationAvailable(blocks)) return null;
  const blocked = Boolean(blocks.data?.blocks.some((b) => b.memberId === memberId));

  const toggle = () => {
    if (change.isPending) return;
    setError('');
    change.mutate({ memberId, block: !blocked }, { onError: (err) => setError(p(moderationError(err))) });
  };

  return (
    <div className="team-panel__section stack stack--tight">
      <div className="team-panel__actions">
        <button
          type="button"
          className="btn"
          title={
            blocked
              ? p('Show their messages and notifications again')
              : p('Hide their messages and stop their notifications')
          }
          disabled={change.isPending}
          onClick={toggle}
        >
          {blocked ? p('Unblock') : p('Block')}
        </button>
        <button
          type="button"
          className="btn"
          onClick={() => openReport({ kind: 'member', id: memberId, label: name || p('this person') })}
        >
          {p('Report')}
        </button>
      </div>
      <Alert>{error}</Alert>
    </div>
  );
}
