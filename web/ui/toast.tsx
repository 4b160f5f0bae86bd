import { create } from 'zustand';

interface ToastState {
  toast: { id: number; text: string } | null;
}

export const TOAST_MS = 2500;
const useToastStore = create<ToastState>()(() => ({ toast: null }));
let counter = 0;
let timer: ReturnType<typeof setTimeout> | undefined;

/** One toast at a time; a new one replaces the visible one and restarts its time. */
export function showToast(text: string): void {
  counter += 1;
  const id = counter;
  useToastStore.setState({ toast: { id, text } });
  clearTimeout(timer);
  timer = setTimeout(() => {
    if (useToastStore.getState().toast?.id === id) useToastStore.setState({ toast: null });
  }, TOAST_MS);
}

export function ToastHost() {
  const toast = useToastStore((s) => s.toast);
  return (
    <div aria-live="polite" role="status">
      {toast && (
        <div className="toast" key={toast.id}>
          {toast.text}
        </div>
      )}
    </div>
  );
}
