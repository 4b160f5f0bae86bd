// "/settings/billing": the team's plan, its AI credit and, for admins, the payment history. Payments
// happen on the provider's pages; coming back (or back to the window) polls until the change shows.
import { useSearchParams } from 'react-router-dom';
import { currentWorkspace, useMe } from '@/api/me';
import { buildSettings } from '@/api/buildSettings';
import { useT } from '@/i18n';
import { useNow } from '@/team/useNow';
import { Alert } from '@/ui/Field';
import {
  daysLeft,
  formatBillingDate,
  formatMicro,
  planButtons,
  receiptLinkAllowed,
  PACKS,
  STATE_TONES,
  type BillingStatus,
} from './model';
import {
  useBillingEvents,
  useBillingStatus,
  useBillingText,
  useConfirmingWindow,
  usePaymentHistory,
} from './queries';
import { useProviderAction } from './useProviderAction';
import './billing.css';
import { LearnButton } from '@/work/automation/LearnButton';

export function BillingPage() {
  const { t } = useT();
  const b = useBillingText();
  const me = useMe();
  const workspace = currentWorkspace(me);
  const teamId = me?.spectator ? null : (workspace?.id ?? null);
  const [params] = useSearchParams();
  const checkout = params.get('checkout');
  const confirming = useConfirmingWindow(checkout === 'success');
  const status = useBillingStatus(teamId, confirming.interval);
  useBillingEvents();

  let body;
  if (!teamId) body = <p className="muted">{b('teamMissing')}</p>;
  else if (status.isPending) body = <p className="muted">{t('ui.loading')}</p>;
  else if (status.isError)
    body = (
      <div className="stack stack--tight">
        <Alert>{b('loadError')}</Alert>
        <button type="button" className="btn" onClick={() => void status.refetch()}>
          {b('retry')}
        </button>
      </div>
    );
  else if (!status.data) body = <p className="muted">{b('notEnabled')}</p>;
  else
    body = (
      <>
        <PlanSection teamId={teamId} status={status.data} onOpened={confirming.start} />
        <CreditSection teamId={teamId} status={status.data} onOpened={confirming.start} />
        {status.data.chat.canChange !== false && (
          <HistorySection teamId={teamId} interval={confirming.interval} />
        )}
      </>
    );

  return (
    <section className="team-page team-settings billing-page" aria-labelledby="billing-title">
      <header className="team-page__header">
        <h1 id="billing-title">{t('ui.billing')}</h1>
        <LearnButton page="billing" />
      </header>
      <p className="muted">{b('intro')}</p>
      {checkout === 'success' && (
        <p className="alert alert--ok" role="status">
          {b('checkoutSuccess')}
        </p>
      )}
      {checkout === 'cancel' && (
        <p className="alert" role="status">
          {b('checkoutCancel')}
        </p>
      )}
      {body}
    </section>
  );
}

function PlanSection({
  teamId,
  status,
  onOpened,
}: {
  teamId: string;
  status: BillingStatus;
  onOpened: () => void;
}) {
  const { t, locale } = useT();
  const b = useBillingText();
  const now = useNow();
  const { chat } = status;
  const action = useProviderAction(onOpened);
  const buttons = planButtons(chat);
  const date = (value: string | null | undefined) => formatBillingDate(value, locale, b('dateUnavailable'));
  const left = daysLeft(chat.trialEndsAt, now);
  const label = (name: string, text: string) => (action.running === name ? b('opening') : text);
  return (
    <section className="team-section stack stack--tight" aria-labelledby="billing-plan">
      <h2 id="billing-plan">{b('plan')}</h2>
      <p>
        <strong>{b('teamPlan')}</strong>{' '}
        <span className={`billing-state billing-state--${STATE_TONES[chat.state] ?? 'warn'}`}>
          {t(`billing.state.${chat.state}`)}
        </span>
      </p>
      <p>
        {formatMicro(chat.seatPriceMicro)} {b('perPerson')}
      </p>
      <dl className="billing-facts">
        <dt>{b('seats')}</dt>
        <dd>
          {chat.seats} {b('people')}
        </dd>
        {chat.state === 'trialing' && (
          <>
            <dt>{b('trialEnds')}</dt>
            <dd>
              {date(chat.trialEndsAt)}
              {left !== null && ` · ${left} ${b('daysLeft')}`}
            </dd>
          </>
        )}
        {chat.state === 'active' && chat.renewsAt && (
          <>
            <dt>{chat.cancelAtPeriodEnd ? b('ends') : b('renews')}</dt>
            <dd>{date(chat.renewsAt)}</dd>
          </>
        )}
      </dl>
      {action.error && <Alert>{action.error}</Alert>}
      {chat.cancelAtPeriodEnd && (
        <p>
          <strong>{b('cancellation')}</strong> {b('cancellationHelp')}
        </p>
      )}
      {chat.canChange === false && <p className="muted">{b('adminOnly')}</p>}
      <div className="team-page__actions billing-actions">
        {buttons.subscribe && (
          <button
            type="button"
            className="btn btn--primary"
            disabled={action.running !== null}
            onClick={() => void action.run('subscribe', '/billing/checkout', { teamId, startNow: false })}
          >
            {label('subscribe', b('subscribe'))}
          </button>
        )}
        {buttons.startNow && (
          <button
            type="button"
            className="btn"
            disabled={action.running !== null}
            onClick={() => void action.run('startNow', '/billing/checkout', { teamId, startNow: true })}
          >
            {label('startNow', b('startNow'))}
          </button>
        )}
        {buttons.manage && (
          <button
            type="button"
            className="btn"
            disabled={action.running !== null}
            onClick={() => void action.run('manage', '/billing/portal', { teamId })}
          >
            {label('manage', b('manage'))}
          </button>
        )}
      </div>
    </section>
  );
}

function CreditSection({
  teamId,
  status,
  onOpened,
}: {
  teamId: string;
  status: BillingStatus;
  onOpened: () => void;
}) {
  const { locale } = useT();
  const b = useBillingText();
  const now = useNow();
  const action = useProviderAction(onOpened);
  const { credit, bots } = status;
  const canChange = status.chat.canChange !== false;
  const botDays = daysLeft(bots.trialEndsAt, now);
  return (
    <section className="team-section stack stack--tight" aria-labelledby="billing-credit">
      <h2 id="billing-credit">{b('credit')}</h2>
      <dl className="billing-facts">
        <dt>{b('included')}</dt>
        <dd>
          {formatMicro(credit.includedMicro)} · {b('resets')}{' '}
          {formatBillingDate(credit.includedExpiresAt, locale, b('dateUnavailable'))}
        </dd>
        <dt>{b('topupBalance')}</dt>
        <dd>{formatMicro(credit.balanceMicro)}</dd>
        <dt>{b('total')}</dt>
        <dd>
          <strong data-testid="billing-total">
            {formatMicro(credit.includedMicro + credit.balanceMicro)}
          </strong>
        </dd>
      </dl>
      <p className="small muted">
        {b('includedPerSeat')} {formatMicro(credit.perSeatMicro)} {b('eachMonth')}
      </p>
      {bots.trialEndsAt && (
        <p className="small muted">
          {b('botTrial')} {botDays !== null ? `${botDays} ${b('daysLeft')}` : b('unknownDays')}.{' '}
          {b('starterCredit')}: {formatMicro(bots.trialGrantMicro)}.
        </p>
      )}
      <h3 className="team-subheading">{b('topUp')}</h3>
      {action.error && <Alert>{action.error}</Alert>}
      <div className="team-page__actions billing-actions">
        {PACKS.map((pack) => (
          <button
            key={pack}
            type="button"
            className="btn"
            disabled={!canChange || action.running !== null}
            onClick={() => void action.run(`pack${pack}`, '/billing/topup', { teamId, pack })}
          >
            {action.running === `pack${pack}` ? b('opening') : `${b('topUpButton')}${pack}`}
          </button>
        ))}
      </div>
    </section>
  );
}

function HistorySection({ teamId, interval }: { teamId: string; interval: () => number | false }) {
  const { t, locale } = useT();
  const b = useBillingText();
  const history = usePaymentHistory(teamId, true, interval);
  const items = history.data?.pages.flatMap((page) => page.items) ?? [];
  let body;
  if (history.isPending) body = <p className="muted">{t('ui.loadingPayments')}</p>;
  else if (history.isError)
    body = (
      <div className="stack stack--tight">
        <Alert>{t('ui.paymentsCouldNotBeLoaded')}</Alert>
        <button type="button" className="btn" onClick={() => void history.refetch()}>
          {t('ui.tryAgain')}
        </button>
      </div>
    );
  else if (items.length === 0) body = <p className="muted">{t('ui.noPaymentsYet')}</p>;
  else
    body = (
      <>
        <ul className="team-list billing-payments">
          {items.map((item) => (
            <li key={item.id} className="team-row team-row--compact">
              <span className="team-row__main">
                {item.kind === 'subscription' ? t('ui.teamSubscription') : t('ui.creditTopUp')}
              </span>
              <span>{formatBillingDate(item.paidAt, locale, b('dateUnavailable'))}</span>
              <span>{formatMicro(item.amountMicro)} USD</span>
              {receiptLinkAllowed(item.receiptUrl, buildSettings.invoiceHost) && item.receiptUrl && (
                <a href={item.receiptUrl} target="_blank" rel="noreferrer">
                  {t('ui.invoice')}
                </a>
              )}
            </li>
          ))}
        </ul>
        {history.hasNextPage && (
          <button
            type="button"
            className="btn"
            disabled={history.isFetchingNextPage}
            onClick={() => void history.fetchNextPage()}
          >
            {history.isFetchingNextPage ? t('ui.loading') : t('ui.morePayments')}
          </button>
        )}
      </>
    );
  return (
    <section className="team-section stack stack--tight" aria-labelledby="billing-history">
      <h2 id="billing-history">{t('ui.paymentHistory')}</h2>
      <p className="small muted">
        {t('ui.subscriptionPaymentsAndCreditPurchasesInUsdIncludedAiCreditIsSeparateFromTh')}
      </p>
      {body}
    </section>
  );
}
