import { useEffect, useMemo, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { AtSign, Bell as BellIcon, CheckCircle, ClipboardList, MessageSquare, X } from 'lucide-react';
import { useT } from '@/i18n';
import { eventStream } from '@/realtime/eventStream';
import { handleInboxEvent, markAllRead, markInboxConversationRead, markIdsRead, useInbox } from './inboxData';
import { ageLabel, badgeText, groupNotifications, inAppPath, type NotificationGroup } from './rules';
import './inbox.css';

function KindIcon({ kind }: { kind: string }) {
  if (kind === 'mention') return <AtSign size={16} aria-hidden="true" />;
  if (kind === 'dm') return <MessageSquare size={16} aria-hidden="true" />;
  if (kind === 'task_assigned' || kind === 'task_comment')
    return <ClipboardList size={16} aria-hidden="true" />;
  if (kind === 'approval') return <CheckCircle size={16} aria-hidden="true" />;
  return <BellIcon size={16} aria-hidden="true" />;
}

/** The top bar's bell and its grouped notification panel. */
export function Bell() {
  const { t, p } = useT();
  const client = useQueryClient();
  const navigate = useNavigate();
  const inbox = useInbox();
  const [open, setOpen] = useState(false);
  // Ages are read when the panel opens; they need not tick while it stays open.
  const [now, setNow] = useState(0);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLElement>(null);

  useEffect(() => eventStream.on((event) => handleInboxEvent(client, event)), [client]);

  const groups = useMemo(() => groupNotifications(inbox.data?.notifications ?? []), [inbox.data]);
  const badge = badgeText(groups);

  const activate = (group: NotificationGroup) => {
    const { latest, unreadIds } = group;
    if (unreadIds.length > 0) {
      void (latest.conversationId
        ? markInboxConversationRead(client, latest.conversationId, unreadIds)
        : markIdsRead(client, unreadIds));
    }
    setOpen(false);
    const path = inAppPath(latest.link);
    if (path) void navigate(path);
  };

  // Opening moves the keyboard into the panel, at its first entry (or its first control when it is empty).
  useEffect(() => {
    if (!open) return;
    const panel = panelRef.current;
    (panel?.querySelector<HTMLElement>('.bell__row') ?? panel?.querySelector<HTMLElement>('button'))?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        setOpen(false);
        buttonRef.current?.focus();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);

  return (
    <div className="bell">
      <button
        ref={buttonRef}
        type="button"
        className="icon-btn bell__button"
        title={t('ui.notifications')}
        aria-expanded={open}
        onClick={() => {
          setNow(Date.now());
          setOpen((o) => !o);
        }}
      >
        <BellIcon size={18} aria-hidden="true" />
        {/* The name is the word and the visible count together, so what is read out matches what is shown. */}
        <span className="sr-only">{t('ui.notifications')}</span>
        {badge && (
          <span className="bell__badge" data-testid="bell-badge">
            {badge}
          </span>
        )}
      </button>
      {open && (
        <aside ref={panelRef} className="bell__panel" aria-label={t('ui.notifications')}>
          <header className="bell__header">
            <h2>{t('ui.notifications')}</h2>
            {badge && (
              <button type="button" title={t('ui.markAllAsRead')} onClick={() => void markAllRead(client)}>
                {t('ui.markAllRead')}
              </button>
            )}
            <button
              type="button"
              className="icon-btn"
              title={t('ui.close')}
              aria-label={t('ui.closeNotifications')}
              onClick={() => {
                setOpen(false);
                buttonRef.current?.focus();
              }}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </header>
          {groups.length === 0 ? (
            <p className="bell__empty">{t('ui.youReAllCaughtUp')}</p>
          ) : (
            <ul className="bell__list">
              {groups.map((g) => (
                <li key={g.key}>
                  <button
                    type="button"
                    className={g.unreadIds.length > 0 ? 'bell__row bell__row--unread' : 'bell__row'}
                    data-group={g.key}
                    onClick={() => activate(g)}
                  >
                    <KindIcon kind={g.latest.kind} />
                    <span className="bell__text">
                      <span className="bell__title" dir="auto">
                        {g.latest.title}
                        {g.total > 1 && <span className="bell__total"> ({g.total})</span>}
                      </span>
                      {g.latest.body && (
                        <span className="bell__body" dir="auto">
                          {g.latest.body}
                        </span>
                      )}
                    </span>
                    <span className="bell__age">{ageLabel(g.latest.createdAt, now, p('just now'))}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </aside>
      )}
    </div>
  );
}
