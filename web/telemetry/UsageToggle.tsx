import { useId } from 'react';
import { useT } from '@/i18n';
import { setUsageConsent, useUsageConsent } from './usage';

/** The usage-statistics consent checkbox; the compact form sits in the sign-in block, the full one in settings. */
export function UsageToggle({ compact = false }: { compact?: boolean }) {
  const { t } = useT();
  const on = useUsageConsent();
  const hintId = useId();
  return (
    <label className={compact ? 'checkbox small' : 'checkbox'}>
      <input
        type="checkbox"
        checked={on}
        aria-describedby={compact ? undefined : hintId}
        onChange={(event) => setUsageConsent(event.target.checked)}
      />
      <span>
        {t('stats.label')}
        {compact ? null : (
          <span id={hintId} className="muted small" style={{ display: 'block' }}>
            {t('stats.hint')}
          </span>
        )}
      </span>
    </label>
  );
}
