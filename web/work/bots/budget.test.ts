import { describe, expect, it } from 'vitest';
import { budgetFields, budgetText, parseBudget, spendMeter } from './budget';

describe('budget input', () => {
  it.each([
    ['', { kind: 'default' }],
    ['  Default ', { kind: 'default' }],
    ['기본', { kind: 'default' }],
    ['UNLIMITED', { kind: 'unlimited' }],
    ['unlımıted', { kind: 'unlimited' }],
    ['무제한', { kind: 'unlimited' }],
    ['0', { kind: 'amount', usd: 0 }],
    ['$ 12.5 USD', { kind: 'amount', usd: 12.5 }],
    ['1000000', { kind: 'amount', usd: 1_000_000 }],
    ['12.', null],
    ['1.234', null],
    ['1000000.01', null],
    ['-5', null],
    ['ten', null],
  ])('%j reads %j', (text, parsed) => expect(parseBudget(text)).toEqual(parsed));

  it('sends no field for the default and null for no limit', () => {
    expect(budgetFields({ kind: 'default' })).toEqual({});
    expect(budgetFields({ kind: 'unlimited' })).toEqual({ budgetUsdMonth: null });
    expect(budgetFields({ kind: 'amount', usd: 5 })).toEqual({ budgetUsdMonth: 5 });
  });

  it.each([
    [null, 'Unlimited'],
    [5, '$5 / month'],
    [5.5, '$5.50 / month'],
  ])('%s shows as %s', (usd, text) => {
    const t = (key: string, params?: Record<string, string>) =>
      key === 'budget.unlimited' ? 'Unlimited' : `$${params?.usd} / month`;
    expect(budgetText(usd, t)).toBe(text);
  });
});

describe('spend meter', () => {
  it.each([
    [0, 10, { spent: '$0.00', fill: 0, level: 'ok' }],
    [0.004, 10, { spent: '<$0.01', fill: 0, level: 'ok' }],
    [8, 10, { spent: '$8.00', fill: 80, level: 'warn' }],
    [12, 10, { spent: '$12.00', fill: 100, level: 'stop' }],
    [3, null, { spent: '$3.00', fill: null, level: 'ok' }],
  ])('%s of %s', (spent, budget, meter) => expect(spendMeter(spent, budget)).toEqual(meter));
});
