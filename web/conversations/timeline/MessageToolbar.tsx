// The row's hover toolbar. Which buttons show depends on who is looking and whose message it is.
import { Flag, Languages, MessageSquare, MailOpen, Pencil, Pin, Trash2 } from 'lucide-react';
import { useT } from '@/i18n';

export const QUICK_REACTIONS = ['👍', '🎉', '✅', '👀', '🔥'] as const;

export interface ToolbarRules {
  spectator: boolean;
  inThread: boolean;
  own: boolean;
  topLevel: boolean;
  translatable: boolean;
  pinned: boolean;
  canModerate: boolean;
  canReport: boolean;
}

export type ToolbarButton =
  'react' | 'thread' | 'translate' | 'unread' | 'pin' | 'report' | 'edit' | 'delete' | 'moderatorDelete';

/** The buttons in their order; spectators get only the thread button. */
export function toolbarButtons(r: ToolbarRules): ToolbarButton[] {
  if (r.spectator) return r.inThread ? [] : ['thread'];
  const buttons: ToolbarButton[] = ['react'];
  if (!r.inThread) buttons.push('thread');
  if (r.translatable) buttons.push('translate');
  if (r.topLevel) buttons.push('unread');
  buttons.push('pin');
  if (!r.own && r.canReport) buttons.push('report');
  if (r.own) buttons.push('edit', 'delete');
  else if (r.canModerate) buttons.push('moderatorDelete');
  return buttons;
}

export interface ToolbarHandlers {
  onReact(emoji: string): void;
  onThread(): void;
  onTranslate(): void;
  onUnread(): void;
  onPin(): void;
  onReport(): void;
  onEdit(): void;
  onDelete(): void;
}

export function MessageToolbar({
  rules,
  translationShown,
  handlers,
}: {
  rules: ToolbarRules;
  translationShown: boolean;
  handlers: ToolbarHandlers;
}) {
  const { t, p } = useT();
  const buttons = toolbarButtons(rules);
  if (buttons.length === 0) return null;
  return (
    <div className="message-toolbar" role="toolbar" aria-label={p('Message actions')}>
      {buttons.map((button) => {
        switch (button) {
          case 'react':
            return QUICK_REACTIONS.map((emoji) => (
              <button
                key={emoji}
                type="button"
                className="tool"
                title={p('React {emoji}', { emoji })}
                aria-label={p('React {emoji}', { emoji })}
                onClick={() => handlers.onReact(emoji)}
              >
                {emoji}
              </button>
            ));
          case 'thread':
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={t('ui.replyInThread')}
                aria-label={t('ui.replyInThread')}
                onClick={handlers.onThread}
              >
                <MessageSquare size={15} aria-hidden="true" />
              </button>
            );
          case 'translate':
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={t('ui.translate')}
                aria-label={t('ui.translate')}
                aria-pressed={translationShown}
                onClick={handlers.onTranslate}
              >
                <Languages size={15} aria-hidden="true" />
              </button>
            );
          case 'unread':
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={p('Mark unread from here')}
                aria-label={p('Mark unread from here')}
                onClick={handlers.onUnread}
              >
                <MailOpen size={15} aria-hidden="true" />
              </button>
            );
          case 'pin': {
            const label = rules.pinned ? p('Unpin from channel') : p('Pin to channel');
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={label}
                aria-label={label}
                aria-pressed={rules.pinned}
                onClick={handlers.onPin}
              >
                <Pin size={15} aria-hidden="true" />
              </button>
            );
          }
          case 'report':
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={p('Report')}
                aria-label={p('Report this message')}
                onClick={handlers.onReport}
              >
                <Flag size={15} aria-hidden="true" />
              </button>
            );
          case 'edit':
            return (
              <button
                key={button}
                type="button"
                className="tool"
                title={p('Edit')}
                aria-label={p('Edit')}
                onClick={handlers.onEdit}
              >
                <Pencil size={15} aria-hidden="true" />
              </button>
            );
          case 'delete':
          case 'moderatorDelete': {
            const label = button === 'delete' ? p('Delete') : p('Delete (moderator)');
            return (
              <button
                key={button}
                type="button"
                className="tool tool-danger"
                title={label}
                aria-label={label}
                onClick={handlers.onDelete}
              >
                <Trash2 size={15} aria-hidden="true" />
              </button>
            );
          }
        }
      })}
    </div>
  );
}
