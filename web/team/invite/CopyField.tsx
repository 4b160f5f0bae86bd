// A read-only URL with a copy button that says for a moment whether the copy worked.
import { useEffect, useId, useState } from 'react';
import { useT } from '@/i18n';

const COPIED_MS = 1400;

/** Copies to the clipboard; false when the platform refuses (no permission, no clipboard). */
export async function copyText(value: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(value);
    return true;
  } catch {
    return false;
  }
}

export function CopyField({ label, value }: { label: string; value: string }) {
  const { t, p } = useT();
  const id = useId();
  const [state, setState] = useState<'idle' | 'copied' | 'failed'>('idle');
  useEffect(() => {
    if (state !== 'copied') return;
    const timer = setTimeout(() => setState('idle'), COPIED_MS);
    return () => clearTimeout(timer);
  }, [state]);
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <div className="team-copy">
        <input
          id={id}
          className="input"
          readOnly
          value={value}
          onFocus={(e) => e.currentTarget.select()}
          dir="ltr"
        />
        <button
          type="button"
          className="btn"
          title={p('Copy')}
          aria-label={p('Copy {label}', { label })}
          onClick={() => void copyText(value).then((ok) => setState(ok ? 'copied' : 'failed'))}
        >
          {state === 'copied'
            ? t('share.copiedShort')
            : state === 'failed'
              ? t('share.copyFailed')
              : t('share.copyShort')}
        </button>
      </div>
    </div>
  );
}
