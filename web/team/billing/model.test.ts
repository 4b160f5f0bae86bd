import { describe, expect, test } from 'vitest';
import {
  actionErrorKey,
  bannerFor,
  daysLeft,
  formatMicro,
  planButtons,
  receiptLinkAllowed,
  type BillingStatus,
} from './model';

const now = Date.parse('2026-03-10T12:00:00Z');
const inDays = (d: number) => new Date(now + d * 864e5).toISOString();
function status(
  chat: Partial<BillingStatus['chat']>,
  credit = 0,
  botsEnd: string | null = inDays(30),
): BillingStatus {
  return {
    chat: { state: 'active', cancelAtPeriodEnd: false, seats: 3, seatPriceMicro: 8_000_000, ...chat },
    credit: { includedMicro: credit, balanceMicro: 0, perSeatMicro: 2_000_000 },
    bots: { trialEndsAt: botsEnd, trialGrantMicro: 5_000_000 },
  };
}

describe('billing rules', () => {
  test('money shows whole dollars and at least two decimals', () => {
    const cases: [number, string][] = [
      [0, '$0.00'],
      [-5, '$0.00'],
      [NaN, '$0.00'],
      [Infinity, '$0.00'],
      [5, '$0.000005'],
      [10_000, '$0.01'],
      [1_500_000, '$1.50'],
      [1_234_567, '$1.234567'],
      [123_450_000, '$123.45'],
    ];
    for (const [micro, text] of cases) expect(formatMicro(micro), String(micro)).toBe(text);
  });

  test('days left round up and never go below zero', () => {
    expect(daysLeft(inDays(1.2), now)).toBe(2);
    expect(daysLeft(inDays(-3), now)).toBe(0);
    expect(daysLeft('not a date', now)).toBeNull();
    expect(daysLeft(null, now)).toBeNull();
  });

  test('the banner picks the first case that applies', () => {
    const cases: [string, BillingStatus, string | null, string | null][] = [
      ['expired', status({ state: 'expired' }), 'expired', 'bad'],
      ['grace', status({ state: 'grace' }), 'grace', 'bad'],
      ['past due', status({ state: 'past_due' }), 'payment', 'warn'],
      ['trial with 8 days', status({ state: 'trialing', trialEndsAt: inDays(8) }), null, null],
      ['trial with 7 days', status({ state: 'trialing', trialEndsAt: inDays(7) }), 'trial', 'warn'],
      ['trial with 2 days', status({ state: 'trialing', trialEndsAt: inDays(2) }), 'trial', 'bad'],
      ['trial end passed', status({ state: 'trialing', trialEndsAt: inDays(-1) }), 'trial', 'bad'],
      ['free AI week ending, no credit', status({}, 0, inDays(1)), 'botsTrial', 'warn'],
      ['free AI week ending, some credit', status({}, 1, inDays(1)), null, null],
      ['active', status({}), null, null],
    ];
    for (const [name, s, kind, tone] of cases) {
      const banner = bannerFor(s, now);
      expect([banner?.kind ?? null, banner?.tone ?? null], name).toEqual([kind, tone]);
    }
    expect(bannerFor(status({ state: 'trialing', trialEndsAt: inDays(-1) }), now)?.days).toBe(0);
    expect(bannerFor(null, now)).toBeNull();
  });

  test('buttons follow the state and the right to change billing', () => {
    expect(planButtons(status({ state: 'trialing' }).chat)).toEqual({
      subscribe: true,
      startNow: true,
      manage: false,
    });
    expect(planButtons(status({ state: 'expired' }).chat)).toEqual({
      subscribe: true,
      startNow: false,
      manage: false,
    });
    expect(planButtons(status({ state: 'past_due' }).chat)).toEqual({
      subscribe: false,
      startNow: false,
      manage: true,
    });
    expect(planButtons(status({ state: 'active', canManage: false }).chat).manage).toBe(false);
    expect(planButtons(status({ state: 'trialing', canChange: false }).chat)).toEqual({
      subscribe: false,
      startNow: false,
      manage: false,
    });
  });

  test('receipt links only for https on the invoice host, without port or user info', () => {
    const cases: [string | null, boolean][] = [
      ['https://pay.example.com/r/1', true],
      ['https://PAY.example.com/r/1', true],
      ['http://pay.example.com/r/1', false],
      ['https://pay.example.com:8443/r/1', false],
      ['https://user:pw@pay.example.com/r/1', false],
      ['https://evil.example.com/r/1', false],
      ['https://pay.example.com.evil.test/r/1', false],
      ['http://127.0.0.1:8787/api/pay/receipts/1', false],
      ['not a url', false],
      [null, false],
    ];
    for (const [url, allowed] of cases)
      expect(receiptLinkAllowed(url, 'pay.example.com'), String(url)).toBe(allowed);
    expect(receiptLinkAllowed('https://pay.example.com/r/1', '')).toBe(false);
  });

  test('action errors map to their texts', () => {
    const cases: [string, string][] = [
      ['forbidden', 'actionForbidden'],
      ['payment_unavailable', 'actionUnavailable'],
      ['checkout_pending', 'actionPending'],
      ['already_subscribed', 'actionPending'],
      ['checkout_uncertain', 'actionUncertain'],
      ['http_500', 'actionError'],
    ];
    for (const [code, key] of cases) expect(actionErrorKey(code)).toBe(key);
  });
});
