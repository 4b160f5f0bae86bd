// The notice above every framed screen when the team's plan needs attention.
import { Link } from 'react-router-dom';
import { useMe } from '@/api/me';
import { useT } from '@/i18n';
import { useNow } from '@/team/useNow';
import { bannerFor } from './model';
import { useBillingEvents, useBillingStatus } from './queries';
import './billing.css';

export function BillingBanner() {
  const { t } = useT();
  const me = useMe();
  const teamId = me?.workspaceId ?? null;
  const status = useBillingStatus(me?.spectator ? null : teamId);
  useBillingEvents();
  const now = useNow();
  const banner = bannerFor(status.data, now);
  if (!banner) return null;
  return (
    <aside className={`billing-banner billing-banner--${banner.tone}`} aria-label={t('banner.billing')}>
      <span>{t(banner.key, banner.days !== undefined ? { days: banner.days } : undefined)}</span>
      <Link to="/settings/billing">{t('banner.billing')}</Link>
    </aside>
  );
}
