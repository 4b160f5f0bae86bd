import { useId } from 'react';
import { useT } from '@/i18n';
import { LISTEN_MODES } from '../bots/BudgetEditor';

/** How a bot answers, as radios; read-only for anyone but its owner. */
export function ListenControl({
  mode,
  editable,
  busy,
  onPick,
}: {
  mode: string;
  editable: boolean;
  busy: boolean;
  onPick: (mode: string) => void;
}) {
  const { t } = useT();
  const id = useId();
  return (
    <div className="stack stack--tight">
      <fieldset className="work-choice" disabled={!editable || busy}>
        <legend className="field__label">{t('listen.label')}</legend>
        {LISTEN_MODES.map((m) => (
          <label key={m} className="work-radio">
            <input
              type="radio"
              name={`${id}-listen`}
              value={m}
              checked={mode === m}
              onChange={() => onPick(m)}
            />
            <span>
              {t(`listen.${m}.label`)}
              <span className="muted small work-radio__hint">{t(`listen.${m}.hint`)}</span>
            </span>
          </label>
        ))}
      </fieldset>
      {!editable && <p className="muted small">{t('listen.ownerOnly')}</p>}
      {mode === 'all' && (
        <p className="alert alert--info" role="status">
          {t('listen.all.warning')}
        </p>
      )}
    </div>
  );
}
