import { Link } from 'react-router-dom';
import { CircleUserRound } from 'lucide-react';
import type { Me } from '@/api/me';
import { signOut } from '@/auth/session';
import { useT } from '@/i18n';
import { useMenu } from '@/ui/useMenu';
import { useAdminAccess } from './data';

export function AccountMenu({ me }: { me: Me }) {
  const { t } = useT();
  const { open, close, root, trigger, menu } = useMenu();
  const admin = useAdminAccess(me);
  const name = me.user.handle ? `@${me.user.handle}` : 'me';

  return (
    <div className="account" ref={root}>
      <button
        type="button"
        className="icon-btn"
        {...trigger}
        aria-label={t('ui.accountName', { name })}
        title={t('ui.accountName', { name })}
      >
        <CircleUserRound size={20} />
      </button>
      {open && (
        <div className="menu account__menu" {...menu} aria-label={t('ui.accountName', { name })}>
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
