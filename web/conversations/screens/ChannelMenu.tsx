import { useNavigate } from 'react-router-dom';
import { useQueryClient } from '@tanstack/react-query';
import { MoreHorizontal } from 'lucide-react';
import { friendlyError } from '@/api/errors';
import { useT } from '@/i18n';
import { useMenu } from '@/ui/useMenu';
import { forgetLists } from '@/conversations/messages';
import { conversationWrites, invalidateAfter } from './api';
import { deleteConfirmName, deleteNameMatches } from './rules';

interface Props {
  conversationId: string;
  name: string | null | undefined;
  muted: boolean;
  archived: boolean;
  channelAdmin: boolean;
  onRename: () => void;
}

/** Mute for everyone; rename, archive and delete for channel admins. The server checks each right again. */
export function ChannelMenu({ conversationId, name, muted, archived, channelAdmin, onRename }: Props) {
  const { t, p } = useT();
  const client = useQueryClient();
  const navigate = useNavigate();
  const { open, close, root, trigger, menu } = useMenu();
  const shownName = deleteConfirmName(name, p('this channel'));

  async function run(action: () => Promise<unknown>, failure: string, after: () => Promise<unknown> | void) {
    close();
    try {
      await action();
    } catch (error) {
      window.alert(p(failure, { message: friendlyError(error) }));
      return;
    }
    await after();
  }

  const mute = () =>
    run(
      () => conversationWrites.mute(conversationId, !muted),
      'Mute failed: {message}',
      () => invalidateAfter(client, 'list'),
    );

  const archive = () => {
    close();
    if (
      !window.confirm(
        p("Archive #{name}? It'll be hidden for everyone but history is preserved.", { name: shownName }),
      )
    )
      return;
    return run(
      () => conversationWrites.archive(conversationId),
      'Archive failed: {message}',
      async () => {
        // The cached detail still says "not archived"; coming back must show the archived notice.
        await invalidateAfter(client, 'detail', conversationId);
        navigate('/members');
      },
    );
  };

  const unarchive = () =>
    run(
      () => conversationWrites.unarchive(conversationId),
      'Unarchive failed: {message}',
      () => invalidateAfter(client, 'detail', conversationId),
    );

  const remove = () => {
    close();
    const confirmText = p(
      'Permanently delete #{name}? All messages, reactions, and memberships will be removed. This cannot be undone.',
      { name: shownName },
    );
    if (!window.confirm(confirmText)) return;
    const answer = window.prompt(p('Type the channel name (#{name}) to confirm:', { name: shownName }));
    if (answer === null) return;
    if (!deleteNameMatches(answer, shownName)) {
      window.alert(p("Name didn't match — not deleted."));
      return;
    }
    return run(
      () => conversationWrites.remove(conversationId),
      'Delete failed: {message}',
      async () => {
        client.removeQueries({ queryKey: ['conversation', conversationId] });
        forgetLists(client, conversationId);
        await invalidateAfter(client, 'list');
        navigate('/members');
      },
    );
  };

  return (
    <div className="conv-menu" ref={root}>
      <button
        type="button"
        className="icon-btn"
        {...trigger}
        aria-label={t('ui.channelActions')}
        title={t('ui.channelActions')}
      >
        <MoreHorizontal size={18} aria-hidden="true" />
      </button>
      {open && (
        <div className="menu conv-menu__list" {...menu} aria-label={t('ui.channelActions')}>
          <button type="button" role="menuitem" className="menu__item" onClick={() => void mute()}>
            {muted ? p('Unmute channel') : p('Mute channel')}
          </button>
          {channelAdmin && (
            <>
              <button
                type="button"
                role="menuitem"
                className="menu__item"
                onClick={() => {
                  close();
                  onRename();
                }}
              >
                {p('Rename channel')}
              </button>
              {archived ? (
                <button type="button" role="menuitem" className="menu__item" onClick={() => void unarchive()}>
                  {p('Unarchive channel')}
                </button>
              ) : (
                <button type="button" role="menuitem" className="menu__item" onClick={() => void archive()}>
                  {p('Archive channel')}
                </button>
              )}
              <button
                type="button"
                role="menuitem"
                className="menu__item menu__item--danger"
                onClick={() => void remove()}
              >
                {p('Delete channel…')}
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
