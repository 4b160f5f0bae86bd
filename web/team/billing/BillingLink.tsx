// The settings page's way to billing, shown only when the server bills teams.
import { Link } from 'react-router-dom';
import { useT } from '@/i18n';
import { useBillingStatus, useBillingText } from './queries';

export function BillingLink({ teamId }: { teamId: string }) {
  const { t } = useT();
  const b = useBillingText();
  const status = useBillingStatus(teamId);
  if (!status.data) return null;
  return (
    <section className="team-section stack stack--tight" aria-labelledby="settings-billing">
      <h2 id="settings-billing">{t('ui.billing')}</h2>
      <p className="small muted">{b('intro')}</p>
      <Link to="/settings/billing">{b('manage')}</Link>
    </section>
  );
}
