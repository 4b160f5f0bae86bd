import { useT } from '@/i18n';
import { spendMeter } from './budget';

/** What a bot spent this month, with a bar against its budget when it has one. */
export function SpendMeter({ spentUsd, budgetUsd }: { spentUsd: number; budgetUsd: number | null }) {
  const { t } = useT();
  const meter = spendMeter(spentUsd, budgetUsd);
  return (
    <div className={`work-meter work-meter--${meter.level}`}>
      <span>{t('bots.spent', { usd: meter.spent })}</span>
      {meter.fill !== null && (
        <span
          className="work-meter__bar"
          role="meter"
          aria-label={t('budget.label')}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={meter.fill}
        >
          <span style={{ inlineSize: `${meter.fill}%` }} />
        </span>
      )}
    </div>
  );
}
