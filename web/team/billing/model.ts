// What the billing screens derive from the team's billing status: money, days left, the banner, the
// buttons, receipt links and the text of an action's failure. Pure, so each rule is tested on its own.

export type BillingState = 'trialing' | 'grace' | 'expired' | 'active' | 'past_due';

export interface BillingStatus {
  chat: {
    state: BillingState;
    trialEndsAt?: string | null;
    renewsAt?: string | null;
    cancelAtPeriodEnd: boolean;
    seats: number;
    seatPriceMicro: number;
    canChange?: boolean;
    canManage?: boolean;
  };
  credit: {
    includedMicro: number;
    includedExpiresAt?: string | null;
    balanceMicro: number;
    perSeatMicro: number;
  };
  bots: { trialEndsAt?: string | null; trialGrantMicro: number };
}

export interface Payment {
  id: string;
  kind: string;
  paidAt: string;
  amountMicro: number;
  receiptUrl?: string | null;
}

export interface PaymentPage {
  items: Payment[];
  nextCursor?: string | null;
}

const DAY_MS = 864e5;

/** "$1.50", "$1.234567": whole dollars and the six-digit fraction without trailing zeros, at least two. */
/** The credit packs a team can buy, in US dollars. */
export const PACKS = [5, 10, 20] as const;

export function formatMicro(micro: number): string {
  if (!Number.isFinite(micro) || micro <= 0) return '$0.00';
  const whole = Math.floor(micro / 1_000_000);
  let fraction = String(Math.round(micro - whole * 1_000_000)).padStart(6, '0');
  while (fraction.length > 2 && fraction.endsWith('0')) fraction = fraction.slice(0, -1);
  return `$${whole}.${fraction}`;
}

/** Whole days until `date`, rounded up and never below 0; null for a missing or unreadable date. */
export function daysLeft(date: string | null | undefined, now: number): number | null {
  if (!date) return null;
  const at = Date.parse(date);
  if (Number.isNaN(at)) return null;
  return Math.max(0, Math.ceil((at - now) / DAY_MS));
}

export type Tone = 'ok' | 'warn' | 'bad';

export const STATE_TONES: Record<BillingState, Tone> = {
  trialing: 'ok',
  grace: 'warn',
  expired: 'bad',
  active: 'ok',
  past_due: 'warn',
};

export interface Banner {
  kind: 'expired' | 'grace' | 'payment' | 'trial' | 'botsTrial';
  tone: Tone;
  key: string;
  days?: number;
}

/** The banner above framed screens, the first that applies; null when nothing needs attention. */
export function bannerFor(status: BillingStatus | null | undefined, now: number): Banner | null {
  if (!status) return null;
  const { state } = status.chat;
  if (state === 'expired') return { kind: 'expired', tone: 'bad', key: 'banner.expired' };
  if (state === 'grace') return { kind: 'grace', tone: 'bad', key: 'banner.grace' };
  if (state === 'past_due') return { kind: 'payment', tone: 'warn', key: 'banner.payment' };
  if (state === 'trialing') {
    const days = daysLeft(status.chat.trialEndsAt, now);
    if (days !== null && days <= 7)
      return { kind: 'trial', tone: days <= 2 ? 'bad' : 'warn', key: 'banner.trial', days };
  }
  const botDays = daysLeft(status.bots.trialEndsAt, now);
  const total = status.credit.includedMicro + status.credit.balanceMicro;
  if (botDays !== null && botDays <= 2 && total === 0)
    return { kind: 'botsTrial', tone: 'warn', key: 'banner.botsTrial' };
  return null;
}

/** Which of the plan's buttons the user gets. */
export function planButtons(chat: BillingStatus['chat']) {
  const canChange = chat.canChange !== false;
  return {
    subscribe: canChange && ['trialing', 'grace', 'expired'].includes(chat.state),
    startNow: canChange && chat.state === 'trialing',
    manage: canChange && (chat.canManage ?? (chat.state === 'active' || chat.state === 'past_due')),
  };
}

/** A receipt link is shown only over https on the provider's invoice host, without user info or port. */
export function receiptLinkAllowed(url: string | null | undefined, invoiceHost: string): boolean {
  if (!url || !invoiceHost) return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return (
    parsed.protocol === 'https:' &&
    parsed.hostname === invoiceHost.toLowerCase() &&
    parsed.username === '' &&
    parsed.password === '' &&
    parsed.port === ''
  );
}

/** The billing dictionary's member for an action's error code. */
export function actionErrorKey(code: string): string {
  if (code === 'forbidden') return 'actionForbidden';
  if (code === 'payment_unavailable') return 'actionUnavailable';
  if (code === 'checkout_pending' || code === 'already_subscribed') return 'actionPending';
  if (code === 'checkout_uncertain') return 'actionUncertain';
  return 'actionError';
}

/** Dates of the billing page: the effective locale ("en" read as "en-US"), numeric year, short month. */
export function formatBillingDate(
  date: string | null | undefined,
  locale: string,
  unavailable: string,
): string {
  const at = date ? Date.parse(date) : NaN;
  if (Number.isNaN(at)) return unavailable;
  return new Intl.DateTimeFormat(locale === 'en' ? 'en-US' : locale, {
    year: 'numeric',
    month: 'short',
    day: 'numeric',
  }).format(at);
}
