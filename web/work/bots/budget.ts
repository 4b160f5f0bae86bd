// The monthly budget a person types for a bot: a word for the default or for no limit, or an amount in
// dollars with at most two decimals.
import { presentKeyedDictionaries } from '@/i18n';

export type BudgetInput = { kind: 'default' } | { kind: 'unlimited' } | { kind: 'amount'; usd: number };

export const MAX_BUDGET_USD = 1_000_000;
const AMOUNT = /^\$?\s*(\d+(?:\.\d{1,2})?)\s*(?:usd)?$/;

// Lower case with the dotless i folded, so "UNLIMITED" typed on a Turkish keyboard still reads.
function normalise(text: string): string {
  return text.trim().toLowerCase().replaceAll('ı', 'i');
}

/** The words each loaded language uses, so a word typed in any of them is understood. */
function wordsFor(key: string, extra: string[]): Set<string> {
  const words = new Set(extra.map(normalise));
  for (const dictionary of presentKeyedDictionaries()) {
    const word = dictionary[key];
    if (typeof word === 'string' && word.trim()) words.add(normalise(word));
  }
  return words;
}

/** The parsed input, or null when it is none of the accepted forms. */
export function parseBudget(text: string): BudgetInput | null {
  const value = normalise(text);
  if (value === '' || wordsFor('budget.word.default', ['default', '기본', '기본값']).has(value))
    return { kind: 'default' };
  if (wordsFor('budget.word.unlimited', ['unlimited', '무제한']).has(value)) return { kind: 'unlimited' };
  const amount = AMOUNT.exec(value);
  if (!amount) return null;
  const usd = Number(amount[1]);
  return usd <= MAX_BUDGET_USD ? { kind: 'amount', usd } : null;
}

/** The request fields of a parsed input: nothing for the default, null for no limit. */
export function budgetFields(input: BudgetInput): { budgetUsdMonth?: number | null } {
  if (input.kind === 'default') return {};
  return { budgetUsdMonth: input.kind === 'unlimited' ? null : input.usd };
}

/** "Unlimited", "$5 / month" or "$5.50 / month" (the text function supplies the language). */
export function budgetText(usd: number | null, t: (key: string, params?: Record<string, string>) => string) {
  if (usd === null) return t('budget.unlimited');
  return t('budget.monthly', { usd: Number.isInteger(usd) ? String(usd) : usd.toFixed(2) });
}

/** How full a bot's monthly budget is: the spend text, the bar's fill (none without a budget) and its level. */
export function spendMeter(spentUsd: number, budgetUsd: number | null) {
  const spent = spentUsd > 0 && spentUsd < 0.01 ? '<$0.01' : `$${spentUsd.toFixed(2)}`;
  if (budgetUsd === null || budgetUsd <= 0)
    return { spent, fill: null, level: budgetUsd === 0 ? 'stop' : 'ok' };
  const ratio = spentUsd / budgetUsd;
  const level = ratio < 0.8 ? 'ok' : ratio < 1 ? 'warn' : 'stop';
  return { spent, fill: Math.min(100, Math.round(ratio * 100)), level };
}
