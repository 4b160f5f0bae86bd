/** A row of buttons of which the chosen one is pressed. */
export function Choice<T extends string | number>({
  label,
  hint,
  values,
  value,
  text,
  onChange,
  disabled,
}: {
  label: string;
  hint?: string;
  values: readonly T[];
  value: T;
  text: (value: T) => string;
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <fieldset className="work-choice">
      <legend className="field__label">{label}</legend>
      {hint && <p className="muted small">{hint}</p>}
      <div className="work-choice__buttons">
        {values.map((v) => (
          <button
            key={String(v)}
            type="button"
            className="btn"
            aria-pressed={v === value}
            disabled={disabled}
            onClick={() => onChange(v)}
          >
            {text(v)}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
