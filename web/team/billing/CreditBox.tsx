// The team's credit where an action needs it (machine translation): the total, the top-up packs for
// those who may change billing, and the way to the billing page. Hidden while the status loads, when it
// fails, and on a server without billing.
import { useId } from 'react';
import { Link } from 'react-router-dom';
import { currentWorkspace, useMe } from '@/api/me';
import { useT } from '@/i18n';
import { Alert } from '@/ui/Field';
import { formatMicro, PACKS } from './model';
import { useBillingStatus, useBillingText, useConfirmingWindow } from './queries';
import { useProviderAction } from './useProviderAction';
import './billing.css';

export function CreditBox() {
  const { t } = useT();
  const b = useBillingText();
  const headingId = useId();
  const me = useMe();
  const teamId = me?.spectator ? null : (currentWorkspace(me)?.id ?? null);
  // A top-up opened from here is confirmed by polling, as on the billing page.
  const confirming = useConfirmingWindow(false);
  const status = useBillingStatus(teamId, confirming.interval);
  const action = useProviderAction(confirming.start);
  if (!teamId || !status.data) return null;
  const { credit, chat } = status.data;
  const canChange = chat.canChange !== false;
  return (
    <section className="billing-credit-box" aria-labelledby={headingId}>
      <h3 id={headingId} className="billing-credit-box__title">
        {t('profile.credit')}
      </h3>
      <p className="billing-credit-box__total" data-testid="credit-box-total">
        {formatMicro(credit.includedMicro + credit.balanceMicro)}
      </p>
      {canChange ? (
        <div className="billing-actions billing-credit-box__packs">
          {PACKS.map((pack) => (
            <button
              key={pack}
              type="button"
              className="btn btn--small"
              disabled={action.running !== null}
              onClick={() => void action.run(`pack${pack}`, '/billing/topup', { teamId, pack })}
            >
              {action.running === `pack${pack}` ? b('opening') : `${b('topUpButton')}${pack}`}
            </button>
          ))}
        </div>
      ) : (
        <p className="small muted">{t('profile.adminTopup')}</p>
      )}
      {action.error && <Alert>{action.error}</Alert>}
      <Link to="/settings/billing">{b('manage')}</Link>
    </section>
  );
}
