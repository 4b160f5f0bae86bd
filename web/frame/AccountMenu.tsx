import { useEffect, useId, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { CircleUserRound } from 'lucide-react';
import type { Me } from '@/api/me';
import { signOut } from '@/auth/session';
import { useT } from '@/i18n';
import { useAdminAccess } from './data';

export function AccountMenu({ me }: { me: Me }) {
  const { t } = useT();
  const [open, setOpen] = useState(false);
  const menuId = useId();
  const root = useRef<HTMLDivElement>(null);
  const admin = useAdminAccess(me);
  const name = me.user.handle ? `@${me.user.handle}` : 'me';

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    root.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const close = () => setOpen(false);
  return (
    <div className="account" ref={root}>
      <button
        type="button"
        className="icon-btn"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={menuId}
        aria-label={t('ui.accountName', { name })}
        title={t('ui.accountName', { name })}
        onClick={() => setOpen((o) => !o)}
      >
        <CircleUserRound size={20} />
      </button>
      {open && (
        <div
          className="menu account__menu"
          role="menu"
          id={menuId}
          aria-label={t('ui.accountName', { name })}
        >
          <div className="menu__title">{t('ui.accountName', { name })}</div>
          <Link role="menuitem" className="menu__item" to="/members" onClick={close}>
            {t('ui.members')}
          </Link>
          <Link role="menuitem" className="menu__item" to="/settings" onClick={close}>
            {t('ui.settings')}
          </Link>
          <Link role="menuitem" className="menu__item" to="/settings/billing" onClick={close}>
            {t('ui.billing')}
          </Link>
          {admin && (
            <Link role="menuitem" className="menu__item" to="/admin" onClick={close}>
              {t('ui.admin')}
            </Link>
          )}
          <button
            role="menuitem"
            type="button"
            className="menu__item menu__item--danger"
            onClick={() => void signOut()}
          >
            {t('ui.signOutName', { name })}
          </button>
        </div>
      )}
    </div>
  );
}
