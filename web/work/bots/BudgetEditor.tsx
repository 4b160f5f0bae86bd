import { useId } from 'react';
import { useT } from '@/i18n';
import { parseBudget } from './budget';

export const LISTEN_MODES = ['mention', 'thread', 'all'] as const;

/** How a bot listens and its monthly budget, as typed text (parsed by the caller with parseBudget). */
export function BudgetEditor({
  listen,
  budgetText,
  onListen,
  onBudgetText,
}: {
  listen: string;
  budgetText: string;
  onListen: (mode: string) => void;
  onBudgetText: (text: string) => void;
}) {
  const { t } = useT();
  const id = useId();
  const invalid = parseBudget(budgetText) === null;
  return (
    <div className="stack stack--tight">
      <fieldset className="work-choice">
        <legend className="field__label">{t('listen.label')}</legend>
        {LISTEN_MODES.map((mode) => (
          <label key={mode} className="work-radio">
            <input
              type="radio"
              name={`${id}-listen`}
              value={mode}
              checked={listen === mode}
              onChange={() => onListen(mode)}
            />
            <span>
              {t(`listen.${mode}.label`)}
              <span className="muted small work-radio__hint">{t(`listen.${mode}.hint`)}</span>
            </span>
          </label>
        ))}
      </fieldset>
      {listen === 'all' && (
        <p className="alert alert--info" role="status">
          {t('listen.all.warning')}
        </p>
      )}
      <div className="field">
        <label className="field__label" htmlFor={`${id}-budget`}>
          {t('budget.label')}
        </label>
        <input
          id={`${id}-budget`}
          className="input"
          value={budgetText}
          placeholder={t('budget.placeholder')}
          aria-invalid={invalid}
          aria-describedby={invalid ? `${id}-invalid` : undefined}
          onChange={(e) => onBudgetText(e.target.value)}
        />
        {invalid && (
          <p id={`${id}-invalid`} className="work-error">
            {t('budget.invalid')}
          </p>
        )}
      </div>
    </div>
  );
}
