import { useId, type InputHTMLAttributes, type ReactNode } from 'react';

interface Props extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  /** Shown at the end of the label row, e.g. a "forgot password" link. */
  aside?: ReactNode;
}

export function Field({ label, aside, id, ...input }: Props) {
  const generated = useId();
  const inputId = id ?? generated;
  return (
    <div className="field">
      <div className="field__row">
        <label className="field__label" htmlFor={inputId}>
          {label}
        </label>
        {aside}
      </div>
      <input id={inputId} className="input" {...input} />
    </div>
  );
}

/** An error line screen readers announce when it appears. */
export function Alert({ children, tone = 'bad' }: { children: ReactNode; tone?: 'bad' | 'ok' | 'info' }) {
  if (!children) return null;
  return (
    <div
      className={tone === 'bad' ? 'alert' : `alert alert--${tone}`}
      role={tone === 'bad' ? 'alert' : 'status'}
    >
      {children}
    </div>
  );
}

/** A spinner; with a label, the label is shown beside it and announced. */
export function Busy({ label }: { label?: string }) {
  return (
    <div className="busy" aria-busy="true" role={label ? 'status' : undefined}>
      <span className="spinner" aria-hidden="true" />
      {label && <span className="busy__label">{label}</span>}
    </div>
  );
}
