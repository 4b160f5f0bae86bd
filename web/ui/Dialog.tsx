import { useEffect, useId, useRef, type ReactNode } from 'react';

interface Props {
  title: string;
  sub?: string;
  /** A short line above the title (where the user is in a series of steps, for example). */
  kicker?: string;
  /** While false, Escape and the backdrop leave the dialog open (a request is running). */
  closable?: boolean;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A modal dialog on the platform's own <dialog>: it traps focus, restores it on close and marks the rest of the
 * page inert, which a hand-made overlay would have to re-implement.
 */
export function Dialog({ title, sub, kicker, closable = true, onClose, children }: Props) {
  const ref = useRef<HTMLDialogElement>(null);
  const titleId = useId();

  useEffect(() => {
    const dialog = ref.current;
    if (dialog && !dialog.open) dialog.showModal?.();
    return () => dialog?.close?.();
  }, []);

  return (
    <dialog
      ref={ref}
      className="dialog"
      aria-labelledby={titleId}
      onCancel={(e) => {
        e.preventDefault();
        if (closable) onClose();
      }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && closable) onClose();
      }}
    >
      <div className="dialog__body stack">
        <header className="stack stack--tight">
          {kicker && <p className="dialog__kicker muted small">{kicker}</p>}
          <h2 id={titleId} className="dialog__title">
            {title}
          </h2>
          {sub && <p className="muted small">{sub}</p>}
        </header>
        {children}
      </div>
    </dialog>
  );
}
